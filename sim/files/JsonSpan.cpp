/*
 * Finds the byte range of one value inside JSON text by scanning characters, without building a
 * tree. FindJsonValue drives one Scanner, which holds a single position in the text. For each path
 * step it enters an object or array, notes where the wanted child starts, and moves back there
 * before the next step. The skipping methods check nothing, so the text must have passed a JSON
 * parser first.
 */
#include "sim/files/JsonSpan.h"

#include <nlohmann/json.hpp>

namespace VxHost {

namespace {

// Walks a document already known to be valid JSON.
class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {
        // The byte order mark is stepped over, not cut off, so positions stay offsets into the
        // caller's text.
        if (text_.starts_with("\xEF\xBB\xBF")) at_ = 3;
    }

    std::size_t At() const noexcept { return at_; }
    void MoveTo(std::size_t at) noexcept { at_ = at; }
    bool AtEnd() const noexcept { return at_ >= text_.size(); }
    char Peek() const noexcept { return AtEnd() ? '\0' : text_[at_]; }

    void Space() {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) ++at_;
    }
    // Takes c (after white space) if it comes next.
    bool Take(char c) {
        Space();
        if (Peek() != c) return false;
        ++at_;
        return true;
    }

    // A string token, decoded.
    std::string String() {
        Space();
        const std::size_t begin = at_;
        SkipString();
        return nlohmann::json::parse(text_.substr(begin, at_ - begin)).get<std::string>();
    }

    void SkipValue() {
        Space();
        switch (Peek()) {
            case '{':
                ++at_;
                if (Take('}')) return;
                do {
                    SkipString();
                    Take(':');
                    SkipValue();
                } while (Take(','));
                Take('}');
                return;
            case '[':
                ++at_;
                if (Take(']')) return;
                do SkipValue();
                while (Take(','));
                Take(']');
                return;
            case '"': SkipString(); return;
            // A bare token has no closing mark and ends before a delimiter or the end of the text:
            // in [12,3] the first value has the span [1, 3).
            default:  // a number, true, false or null
                while (!AtEnd() && std::string_view(",]} \t\r\n").find(Peek()) == std::string_view::npos) ++at_;
        }
    }

private:
    // An escape advances two bytes, so an escaped quote does not end the string.
    void SkipString() {
        Space();
        ++at_;  // the opening quote
        while (!AtEnd() && Peek() != '"') at_ += Peek() == '\\' ? 2 : 1;
        ++at_;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

}  // namespace

std::optional<TextSpan> FindJsonValue(std::string_view text, const std::vector<JsonStep>& path) {
    Scanner s(text);
    for (const JsonStep& step : path) {
        std::optional<std::size_t> found;
        if (const auto* key = std::get_if<std::string>(&step)) {
            // A name step on a value that is not an object gives nullopt, not an error.
            if (!s.Take('{')) return std::nullopt;
            if (!s.Take('}')) {
                do {
                    const bool match = s.String() == *key;
                    s.Take(':');
                    s.Space();
                    // The scan goes on after a match, so a later field of the same name overwrites
                    // the position: {"a":1,"a":2} leads to the 2.
                    if (match) found = s.At();
                    s.SkipValue();
                } while (s.Take(','));
            }
        } else {
            const std::size_t index = std::get<std::size_t>(step);
            if (!s.Take('[')) return std::nullopt;
            if (!s.Take(']')) {
                std::size_t i = 0;
                do {
                    s.Space();
                    if (i++ == index) {
                        found = s.At();
                        break;
                    }
                    s.SkipValue();
                } while (s.Take(','));
            }
        }
        if (!found) return std::nullopt;
        s.MoveTo(*found);
    }
    // An empty path comes straight here and gives the span of the top-level value, without the
    // white space around it.
    s.Space();
    const std::size_t begin = s.At();
    s.SkipValue();
    return TextSpan{begin, s.At()};
}

}  // namespace VxHost
