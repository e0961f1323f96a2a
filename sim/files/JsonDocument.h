// A parsed JSON document held compactly for reading once: every value is one node of 9 bytes in
// document order (a container's elements follow it, and it knows where its subtree ends), and
// every string lies in a shared arena, short repeated ones stored once. A tree of general-purpose
// values costs many times the text it came from; this costs a small multiple of it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace VxHost {

class JsonDocument {
public:
    // Unsigned: a number without a sign or fraction; Integer: a negative one. As the parser gives them.
    enum class Kind : std::uint8_t { Null, False, True, Integer, Unsigned, Float, String, Array, Object };
    // Nodes are numbered in document order from 0, the root.
    using Node = std::uint32_t;

    // Parses text, or a stream as it is read, as one JSON document. A syntax error, or a number beyond
    // a double's range, raises the parser's own exception (nlohmann::json::exception), as
    // nlohmann::json::parse does for the same text; a document of 2^32 values or more raises
    // std::length_error.
    static JsonDocument Parse(const std::string& text);
    static JsonDocument Parse(std::istream& in);

    JsonDocument(JsonDocument&&) noexcept;
    JsonDocument& operator=(JsonDocument&&) noexcept;
    ~JsonDocument();

    Kind KindOf(Node n) const noexcept { return static_cast<Kind>(Block(n).kinds[n % BlockNodes]); }
    std::int64_t IntegerOf(Node n) const noexcept { return static_cast<std::int64_t>(Payload(n)); }
    std::uint64_t UnsignedOf(Node n) const noexcept { return Payload(n); }
    double FloatOf(Node n) const noexcept;
    // A String node's text (also an object's key).
    std::string_view StringOf(Node n) const noexcept;
    // The node after n's subtree: its next sibling, if it has one.
    Node SubtreeEnd(Node n) const noexcept;
    // The number of elements of an Array, of members of an Object (a repeated key counted each time).
    std::uint32_t Count(Node n) const noexcept;

    // An object's members are pairs of nodes: the key (a String), then the value's subtree.
    static Node FirstChild(Node container) noexcept { return container + 1; }

private:
    friend class JsonDocumentBuilder;
    static constexpr std::size_t BlockNodes = 4096;
    struct Nodes {
        std::uint64_t payloads[BlockNodes];
        std::uint8_t kinds[BlockNodes];
    };
    const Nodes& Block(Node n) const noexcept { return *blocks_[n / BlockNodes]; }
    std::uint64_t Payload(Node n) const noexcept { return Block(n).payloads[n % BlockNodes]; }

    std::vector<std::unique_ptr<Nodes>> blocks_;
    std::uint64_t size_ = 0;
    // The strings, each a length (7 bits a byte, low first) then its bytes; nodes point at them.
    std::vector<std::unique_ptr<char[]>> arena_;
    char* arenaNext_ = nullptr;  // where the next short string goes
    std::size_t arenaFree_ = 0;  // bytes left there

    JsonDocument();
};

}  // namespace VxHost
