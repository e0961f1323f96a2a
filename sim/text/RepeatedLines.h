// Lines for the user that may come over and over: an exception at every record, one mistyped name
// in ten thousand places. The first line of each kind is written; one that comes again is only
// counted, and Summarise gives the counts. Every message of vxhost that a file or a plug-in can make
// come again goes through here, so that no input makes its output grow without bound.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace VxHost {

class RepeatedLines {
public:
    // Beyond this many kinds the lines of new kinds are only counted too: what is remembered, and
    // what is written, stays small whatever comes.
    static constexpr std::size_t MaxKinds = 1000;

    explicit RepeatedLines(std::ostream& out) : out_(&out) {}

    // Writes "vxhost: <line>" (one line, as OneLine makes it) the first time it comes; after that
    // the line is only counted.
    void Write(std::string_view line) noexcept;
    // The same for a line whose kind is told apart from its text (a warning that names the place
    // of each of its cases): the line is made and written for the first of its kind only, and a
    // repeat is counted under kind.
    void Write(std::string_view kind, const std::function<std::string()>& line) noexcept;

    // One line for each kind that came again since the last call, in the order they first came
    // ("vxhost: <kind> ... and 2588 more times"), and one for the lines of kinds beyond MaxKinds;
    // then every kind is new again.
    void Summarise() noexcept;

private:
    std::ostream* out_;
    std::vector<std::pair<std::string, std::int64_t>> kinds_;  // each kind written, and its repeats
    std::unordered_map<std::string, std::size_t> index_;       // kind -> its place in kinds_
    std::int64_t unwritten_ = 0;                               // lines of kinds beyond MaxKinds
};

}  // namespace VxHost
