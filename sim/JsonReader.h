// Strict reading of JSON input files: every value is checked for its type as it is taken, every
// object for fields nobody asked for, and every failure names the file, the place and what was
// expected, in one message.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/OneLine.h"

namespace VxHost {

// An input file that cannot be used; what() is the whole message for the user.
class InputError : public std::runtime_error {
public:
    // The message is kept on one line, whatever names from the file it quotes.
    explicit InputError(const std::string& message) : std::runtime_error(OneLine(message)) {}
};

class JsonArray;
class JsonObject;

// One JSON value and where it was found: the file, a line for files of JSON lines, and its path
// from the document's root ("instances[2].speedProfile[0].time").
class JsonValue {
public:
    JsonValue(const nlohmann::json& value, std::string path, std::shared_ptr<const std::string> place)
        : value_(&value), path_(std::move(path)), place_(std::move(place)) {}

    double Number() const;
    double NumberAtLeast(double min) const;
    std::int64_t Integer(std::int64_t min, std::int64_t max) const;
    bool Boolean() const;
    std::string String() const;
    std::string NonEmptyString() const;
    std::optional<std::string> StringOrNull() const;
    bool IsNull() const { return value_->is_null(); }
    bool IsArray() const { return value_->is_array(); }
    JsonArray Array() const;
    JsonArray NonEmptyArray() const;
    JsonObject Object() const;

    const std::string& Path() const noexcept { return path_; }
    // Raises the InputError "<place>: <path>: expected <expected>, found <what this value is>".
    [[noreturn]] void Expected(std::string_view expected) const;
    // Raises the InputError "<place>: <path>: <message>".
    [[noreturn]] void Fail(std::string_view message) const;

private:
    friend class JsonArray;
    friend class JsonObject;
    const nlohmann::json* value_;
    std::string path_;
    std::shared_ptr<const std::string> place_;
};

// The elements of a JSON array, each made as it is asked for: a long array costs no memory of its
// own beyond the document.
class JsonArray {
public:
    class Iterator {
    public:
        Iterator(const JsonArray& array, std::size_t at) noexcept : array_(&array), at_(at) {}
        JsonValue operator*() const { return (*array_)[at_]; }
        Iterator& operator++() noexcept {
            ++at_;
            return *this;
        }
        bool operator!=(const Iterator& other) const noexcept { return at_ != other.at_; }

    private:
        const JsonArray* array_;
        std::size_t at_;
    };

    std::size_t size() const noexcept { return self_.value_->size(); }
    bool empty() const noexcept { return self_.value_->empty(); }
    // The element at index, which must be below size().
    JsonValue operator[](std::size_t index) const;
    Iterator begin() const noexcept { return Iterator(*this, 0); }
    Iterator end() const noexcept { return Iterator(*this, size()); }

private:
    friend class JsonValue;
    explicit JsonArray(JsonValue self) : self_(std::move(self)) {}
    JsonValue self_;
};

// A JSON object whose fields are taken one by one; Finish rejects the fields that were not taken.
class JsonObject {
public:
    explicit JsonObject(const JsonValue& value);

    JsonValue Required(const char* key);
    std::optional<JsonValue> Optional(const char* key);
    // Raises for the first field that no Required or Optional call asked for, naming the known ones.
    void Finish() const;

    const JsonValue& Self() const noexcept { return self_; }

private:
    JsonValue self_;
    std::vector<std::string> asked_;
};

// Parses text as one JSON document. A syntax error raises "<place>:<line>:<column>: invalid JSON: ...".
nlohmann::json ParseJson(const std::string& text, const std::string& place, int firstLine = 1);

// Parses a file as one JSON document, read as the parser goes (the text is not kept beside the
// document). Raises InputError naming the file when it cannot be read, and as ParseJson does.
nlohmann::json ParseJsonFile(const std::string& path);

// The whole content of a file; raises InputError naming the file when it cannot be read.
std::string ReadWholeFile(const std::string& path);

}  // namespace VxHost
