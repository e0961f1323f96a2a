// The JSON of the metadata file (RFC 8259), read back and written by the plug-in itself: a value
// tree that keeps each number's text as it was written, so that what is read and written again
// stays byte for byte the same.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace LogMetadata::Json {

struct Member;

struct Value {
    enum class Kind { Null, False, True, Number, String, Array, Object };
    Kind kind = Kind::Null;
    std::string text;  // a number's text, a string's UTF-8 (escapes undone)
    std::vector<Value> items;  // an array's
    std::vector<Member> members;  // an object's, in order

    // The member of an object by name (the first of that name); nullptr when there is none.
    const Value* Find(std::string_view name) const noexcept;
    Value* Find(std::string_view name) noexcept;
    // Sets a member of an object, added at the end when it is new.
    void Set(std::string_view name, Value value);
    bool IsString(std::string_view expected) const noexcept { return kind == Kind::String && text == expected; }
};

struct Member {
    std::string name;
    Value value;
};

Value String(std::string utf8);
Value Number(std::string text);  // text must be a JSON number
Value Object();
Value Array();

// The value the text holds, or nothing when it is not one JSON value (nesting deeper than 64
// included).
std::optional<Value> Parse(std::string_view text);

// The value's text, indented by two spaces a level, and a line break at the end.
std::string Text(const Value& value);

}  // namespace LogMetadata::Json
