/*
 * Turns JSON text into a tree of Value nodes and turns such a tree back into indented text. Parse
 * runs a recursive-descent parser whose methods share one cursor, moving forward over the text,
 * and gives either the whole tree or nothing. Text walks a tree recursively, passing the nesting
 * level down for the indentation. Numbers travel both ways as plain text and are never converted,
 * while strings lose their escapes on reading and get new ones on writing.
 */
#include "export/MetadataJson.h"

#include <cstdint>
#include <utility>

#include "platform/Utf.h"

namespace LogMetadata::Json {

const Value* Value::Find(std::string_view name) const noexcept {
    for (const Member& member : members)
        if (member.name == name) return &member.value;
    return nullptr;
}

// The pointer leads into the members vector, so adding a member to the same object can leave it
// dangling.
Value* Value::Find(std::string_view name) noexcept {
    for (Member& member : members)
        if (member.name == name) return &member.value;
    return nullptr;
}

// The kind is not touched, and Write prints members only for an Object, so call this on a value of
// that kind. A replaced member keeps its place in the order; with duplicate names only the first
// is replaced.
void Value::Set(std::string_view name, Value value) {
    if (Value* there = Find(name)) *there = std::move(value);
    else members.push_back({std::string(name), std::move(value)});
}

Value String(std::string utf8) {
    Value v;
    v.kind = Value::Kind::String;
    v.text = std::move(utf8);
    return v;
}

// The text is not checked here and Write puts it out as it stands, without quotes.
Value Number(std::string text) {
    Value v;
    v.kind = Value::Kind::Number;
    v.text = std::move(text);
    return v;
}

Value Object() {
    Value v;
    v.kind = Value::Kind::Object;
    return v;
}

Value Array() {
    Value v;
    v.kind = Value::Kind::Array;
    return v;
}

namespace {

// Bounds the recursion, and with it the stack that nested input can use. The outermost value has
// depth 0, so 65 nested brackets still parse when the innermost pair is empty, but a value inside
// it would have depth 65 and fails.
constexpr int MaxDepth = 64;

// One pass without backtracking: a method that returns false leaves the cursor and its output half
// done, and each caller passes the failure up until Document drops the tree. The cursor never goes
// beyond the text's size, which the substr calls and the subtraction in Hex4 depend on.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    std::optional<Value> Document() {
        Value value;
        if (!ParseValue(value, 0)) return std::nullopt;
        SkipSpace();
        // Only white space may follow the value, so "{} 1" is refused.
        if (at_ != text_.size()) return std::nullopt;
        return value;
    }

private:
    void SkipSpace() noexcept {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }
    // Skips white space even when the character is not there, but consumes the character only on a
    // match.
    bool Take(char c) noexcept {
        SkipSpace();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    // Near the end substr gives a shorter piece, so a cut-off "tru" just compares unequal. What
    // follows the word is left to the caller: in "truex" the "x" is neither a comma, a closing
    // bracket nor the end, and fails there.
    bool Word(std::string_view word) noexcept {
        if (text_.substr(at_, word.size()) != word) return false;
        at_ += word.size();
        return true;
    }
    static bool Digit(char c) noexcept { return c >= '0' && c <= '9'; }

    bool ParseValue(Value& value, int depth) {
        if (depth > MaxDepth) return false;
        SkipSpace();
        if (at_ >= text_.size()) return false;
        const char c = text_[at_];
        if (c == '{') return ParseObject(value, depth);
        if (c == '[') return ParseArray(value, depth);
        if (c == '"') {
            value.kind = Value::Kind::String;
            return ParseString(value.text);
        }
        if (c == 't') return value.kind = Value::Kind::True, Word("true");
        if (c == 'f') return value.kind = Value::Kind::False, Word("false");
        if (c == 'n') return value.kind = Value::Kind::Null, Word("null");
        // Anything else must be a number; ParseNumber refuses a stray character such as "]" or
        // "+".
        value.kind = Value::Kind::Number;
        return ParseNumber(value.text);
    }

    bool ParseObject(Value& value, int depth) {
        value.kind = Value::Kind::Object;
        ++at_;
        if (Take('}')) return true;
        // After a comma another member is required, so {"a":1,} fails at the test for a quote.
        do {
            SkipSpace();
            std::string name;
            if (at_ >= text_.size() || text_[at_] != '"' || !ParseString(name) || !Take(':')) return false;
            Value member;
            if (!ParseValue(member, depth + 1)) return false;
            // Duplicate names are all kept, in order, and are written out again.
            value.members.push_back({std::move(name), std::move(member)});
        } while (Take(','));
        return Take('}');
    }

    bool ParseArray(Value& value, int depth) {
        value.kind = Value::Kind::Array;
        ++at_;
        if (Take(']')) return true;
        do {
            Value item;
            if (!ParseValue(item, depth + 1)) return false;
            value.items.push_back(std::move(item));
        } while (Take(','));
        return Take(']');
    }

    // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
    bool ParseNumber(std::string& out) {
        const std::size_t start = at_;
        if (at_ < text_.size() && text_[at_] == '-') ++at_;
        if (at_ >= text_.size() || !Digit(text_[at_])) return false;
        // A leading zero stands alone: "012" ends after the "0", and the "12" left over makes the
        // caller fail.
        if (text_[at_] == '0') ++at_;
        else
            while (at_ < text_.size() && Digit(text_[at_])) ++at_;
        if (at_ < text_.size() && text_[at_] == '.') {
            ++at_;
            if (at_ >= text_.size() || !Digit(text_[at_])) return false;
            while (at_ < text_.size() && Digit(text_[at_])) ++at_;
        }
        if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
            ++at_;
            if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
            if (at_ >= text_.size() || !Digit(text_[at_])) return false;
            while (at_ < text_.size() && Digit(text_[at_])) ++at_;
        }
        out.assign(text_.substr(start, at_ - start));
        return true;
    }

    bool Hex4(std::uint32_t& unit) noexcept {
        if (text_.size() - at_ < 4) return false;
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = text_[at_++];
            const int digit = Digit(c) ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0) return false;
            // The first digit is the highest: "00e9" runs through 0, 0, 14 and 14 * 16 + 9 = 233.
            unit = unit * 16 + static_cast<std::uint32_t>(digit);
        }
        return true;
    }

    // At the opening quote; the text without its escapes into out.
    bool ParseString(std::string& out) {
        ++at_;
        out.clear();
        while (at_ < text_.size()) {
            const char c = text_[at_++];
            if (c == '"') return true;
            // The cast matters where char is signed: bytes of 0x80 and up, as in multi-byte UTF-8,
            // would be negative and count as control characters.
            if (static_cast<unsigned char>(c) < 0x20) return false;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size()) return false;
            switch (text_[at_++]) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    // A run of \u escapes as UTF-16, so that a surrogate pair becomes its one
                    // character (an unpaired one U+FFFD).
                    std::u16string units;
                    for (;;) {
                        std::uint32_t unit = 0;
                        if (!Hex4(unit)) return false;
                        units += static_cast<char16_t>(unit);
                        if (text_.substr(at_, 2) != "\\u") break;
                        at_ += 2;
                    }
                    out += Platform::ToUtf8(units);
                    break;
                }
                default: return false;
            }
        }
        return false;
    }

    // A view only: the text must outlive the parser, while the values made from it hold their own
    // copies.
    std::string_view text_;
    std::size_t at_ = 0;
};

void WriteString(std::string& out, std::string_view text) {
    static constexpr char HexDigits[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += "\\u00";
                    out += HexDigits[(c >> 4) & 0xF];
                    out += HexDigits[c & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

// The depth is the level of the line the value starts on: its children go one level deeper, and
// the closing bracket returns to it. The caller has already written any indentation or name before
// the value.
void Write(std::string& out, const Value& value, int depth) {
    const auto newLine = [&out](int level) {
        out += '\n';
        out.append(static_cast<std::size_t>(level) * 2, ' ');
    };
    switch (value.kind) {
        case Value::Kind::Null: out += "null"; break;
        case Value::Kind::False: out += "false"; break;
        case Value::Kind::True: out += "true"; break;
        case Value::Kind::Number: out += value.text; break;
        case Value::Kind::String: WriteString(out, value.text); break;
        case Value::Kind::Array:
            // Without this case an empty array would be split over two lines.
            if (value.items.empty()) {
                out += "[]";
                break;
            }
            out += '[';
            for (std::size_t i = 0; i < value.items.size(); ++i) {
                if (i > 0) out += ',';
                newLine(depth + 1);
                Write(out, value.items[i], depth + 1);
            }
            newLine(depth);
            out += ']';
            break;
        case Value::Kind::Object:
            if (value.members.empty()) {
                out += "{}";
                break;
            }
            out += '{';
            for (std::size_t i = 0; i < value.members.size(); ++i) {
                if (i > 0) out += ',';
                newLine(depth + 1);
                WriteString(out, value.members[i].name);
                out += ": ";
                Write(out, value.members[i].value, depth + 1);
            }
            newLine(depth);
            out += '}';
            break;
    }
}

}  // namespace

// The temporary parser lives until Document has returned, and the result does not refer to it.
std::optional<Value> Parse(std::string_view text) { return Parser(text).Document(); }

std::string Text(const Value& value) {
    std::string out;
    Write(out, value, 0);
    // Parse skips this line break as trailing white space.
    out += '\n';
    return out;
}

}  // namespace LogMetadata::Json
