// Strict reading of JSON input files: every value is checked for its type as it is taken, every
// object for fields nobody asked for, and every failure names the file, the place and what was
// expected, in one message.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sim/files/JsonDocument.h"
#include "sim/text/OneLine.h"

namespace VxHost {

// An input file that cannot be used; what() is the whole message for the user.
class InputError : public std::runtime_error {
public:
    // The message is kept on one line, whatever names from the file it quotes.
    explicit InputError(const std::string& message) : std::runtime_error(OneLine(message)) {}
};

// Raises the InputError "<path>: cannot be read: <why>", the why in the system's words ("No such
// file or directory", "Permission denied"), or "a folder, not a file". readFailed: the file opened
// but reading it failed.
[[noreturn]] void ThrowUnreadable(const std::string& path, bool readFailed = false);

class JsonArray;
class JsonObject;

// One JSON value and where it was found: the file, a line for files of JSON lines, and its path
// from the document's root ("instances[2].speedProfile[0].time").
class JsonValue {
public:
    // The document's root.
    JsonValue(const JsonDocument& doc, std::string path, std::shared_ptr<const std::string> place)
        : JsonValue(doc, 0, std::move(path), std::move(place)) {}

    double Number() const;
    double NumberAtLeast(double min) const;
    std::int64_t Integer(std::int64_t min, std::int64_t max) const;
    bool Boolean() const;
    std::string String() const;
    std::string NonEmptyString() const;
    std::optional<std::string> StringOrNull() const;
    bool IsNull() const { return ValueKind() == JsonDocument::Kind::Null; }
    bool IsArray() const { return ValueKind() == JsonDocument::Kind::Array; }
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
    JsonValue(const JsonDocument& doc, JsonDocument::Node node, std::string path,
              std::shared_ptr<const std::string> place)
        : doc_(&doc), node_(node), path_(std::move(path)), place_(std::move(place)) {}
    JsonDocument::Kind ValueKind() const noexcept { return doc_->KindOf(node_); }
    bool IsNumber() const noexcept;

    const JsonDocument* doc_;
    JsonDocument::Node node_;
    std::string path_;
    std::shared_ptr<const std::string> place_;
};

// The elements of a JSON array, each made as it is asked for: a long array costs no memory of its
// own beyond the document. Elements are found by stepping from one to the next, so going through
// the array in order, by iterator or by rising index, is linear in its length.
class JsonArray {
public:
    class Iterator {
    public:
        JsonValue operator*() const { return array_->Element(node_, at_); }
        Iterator& operator++() noexcept {
            node_ = array_->self_.doc_->SubtreeEnd(node_);
            ++at_;
            return *this;
        }
        bool operator!=(const Iterator& other) const noexcept { return at_ != other.at_; }

    private:
        friend class JsonArray;
        Iterator(const JsonArray& array, JsonDocument::Node node, std::size_t at) noexcept
            : array_(&array), node_(node), at_(at) {}
        const JsonArray* array_;
        JsonDocument::Node node_;
        std::size_t at_;
    };

    std::size_t size() const noexcept { return self_.doc_->Count(self_.node_); }
    bool empty() const noexcept { return size() == 0; }
    // The element at index, which must be below size(); found from the last one asked for when it
    // lies at or after it.
    JsonValue operator[](std::size_t index) const;
    Iterator begin() const noexcept { return Iterator(*this, JsonDocument::FirstChild(self_.node_), 0); }
    Iterator end() const noexcept { return Iterator(*this, self_.doc_->SubtreeEnd(self_.node_), size()); }

private:
    friend class JsonValue;
    explicit JsonArray(JsonValue self)
        : self_(std::move(self)), lastNode_(JsonDocument::FirstChild(self_.node_)) {}
    JsonValue Element(JsonDocument::Node node, std::size_t index) const;

    JsonValue self_;
    mutable JsonDocument::Node lastNode_;  // the element lastIndex_, where operator[] last stopped
    mutable std::size_t lastIndex_ = 0;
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
    // The value of the member named key (the last one, when the key repeats).
    std::optional<JsonValue> Find(const char* key) const;

    JsonValue self_;
    std::vector<std::string> asked_;
};

// Parses text as one JSON document. A syntax error raises "<place>:<line>:<column>: invalid JSON: ...".
JsonDocument ParseJson(const std::string& text, const std::string& place, int firstLine = 1);

// Parses a file as one JSON document, read as the parser goes (the text is not kept beside the
// document). Raises InputError naming the file when it cannot be read, and as ParseJson does.
JsonDocument ParseJsonFile(const std::string& path);

// The whole content of a file; raises InputError naming the file when it cannot be read.
std::string ReadWholeFile(const std::string& path);

}  // namespace VxHost
