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

namespace VxHost {

// An input file that cannot be used; what() is the whole message for the user.
class InputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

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
    std::vector<JsonValue> Array() const;
    std::vector<JsonValue> NonEmptyArray() const;
    JsonObject Object() const;

    const std::string& Path() const noexcept { return path_; }
    // Raises the InputError "<place>: <path>: expected <expected>, found <what this value is>".
    [[noreturn]] void Expected(std::string_view expected) const;
    // Raises the InputError "<place>: <path>: <message>".
    [[noreturn]] void Fail(std::string_view message) const;

private:
    friend class JsonObject;
    const nlohmann::json* value_;
    std::string path_;
    std::shared_ptr<const std::string> place_;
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

// The whole content of a file; raises InputError naming the file when it cannot be read.
std::string ReadWholeFile(const std::string& path);

}  // namespace VxHost
