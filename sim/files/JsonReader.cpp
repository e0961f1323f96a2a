/*
 * Turns JSON text or a file into a JsonDocument and hands out its values through typed checks that
 * raise InputError on a mismatch. A caller parses, wraps the root in a JsonValue, then goes down
 * through Object and Array, each step extending the path that error messages show. Values, arrays
 * and objects hold a bare pointer to the document, so it must outlive them and stay where it is.
 * JsonObject::Finish belongs after the last Required or Optional call, since it judges the fields
 * by what those calls recorded.
 */
#include "sim/files/JsonReader.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "sim/files/Files.h"

namespace VxHost {

namespace {

using Kind = JsonDocument::Kind;

// Numbers are shown by value, but strings and containers by kind alone, so a message stays short
// whatever the file holds.
std::string Describe(const JsonDocument& doc, JsonDocument::Node n) {
    switch (doc.KindOf(n)) {
        case Kind::Null: return "null";
        case Kind::False: return "false";
        case Kind::True: return "true";
        case Kind::String: return "a string";
        case Kind::Array: return "an array";
        case Kind::Object: return "an object";
        // Numbers written as the parser's own library writes them (1e30 as 1e+30, 3.0 as 3.0).
        case Kind::Float: return "the number " + nlohmann::json(doc.FloatOf(n)).dump();
        case Kind::Integer: return "the number " + nlohmann::json(doc.IntegerOf(n)).dump();
        case Kind::Unsigned: return "the number " + nlohmann::json(doc.UnsignedOf(n)).dump();
    }
    return "a value of another kind";
}

// The node must be a number: the default branch reads the payload's bits as a double whatever the
// kind, so callers test IsNumber first. Integers beyond 2^53 may be rounded.
double AsDouble(const JsonDocument& doc, JsonDocument::Node n) {
    switch (doc.KindOf(n)) {
        case Kind::Integer: return static_cast<double>(doc.IntegerOf(n));
        case Kind::Unsigned: return static_cast<double>(doc.UnsignedOf(n));
        default: return doc.FloatOf(n);
    }
}

std::string Where(const std::string& path) { return path.empty() ? "top level" : path; }

}  // namespace

void JsonValue::Fail(std::string_view message) const {
    throw InputError(*place_ + ": " + Where(path_) + ": " + std::string(message));
}

// Does not return, which is why the checks below can call it and carry on without an else.
void JsonValue::Expected(std::string_view expected) const {
    Fail("expected " + std::string(expected) + ", found " + Describe(*doc_, node_));
}

bool JsonValue::IsNumber() const noexcept {
    const Kind kind = ValueKind();
    return kind == Kind::Integer || kind == Kind::Unsigned || kind == Kind::Float;
}

double JsonValue::Number() const {
    if (!IsNumber()) Expected("a number");
    return AsDouble(*doc_, node_);
}

double JsonValue::NumberAtLeast(double min) const {
    double v = Number();
    // Written as a negation so that a NaN, for which every comparison is false, would be refused
    // too.
    if (!(v >= min)) {
        // A stream writes 0.5 as "0.5", where std::to_string would give "0.500000".
        std::ostringstream text;
        text << "a number of at least " << min;
        Expected(text.str());
    }
    return v;
}

std::int64_t JsonValue::Integer(std::int64_t min, std::int64_t max) const {
    const std::string range = "an integer from " + std::to_string(min) + " to " + std::to_string(max);
    std::int64_t v = 0;
    if (ValueKind() == Kind::Unsigned) {
        // Compared while still unsigned: 18446744073709551615 cast first would become -1 and could
        // pass as a value in range.
        if (doc_->UnsignedOf(node_) > static_cast<std::uint64_t>(max)) Expected(range);
        v = static_cast<std::int64_t>(doc_->UnsignedOf(node_));
    } else if (ValueKind() == Kind::Integer) {
        v = doc_->IntegerOf(node_);
    } else if (ValueKind() == Kind::Float) {
        // 3.0 is accepted as 3; 3.5 is not an integer.
        double d = doc_->FloatOf(node_);
        // 9.0e18 lies just under 2^63 (about 9.22e18), so the cast below cannot overflow. The
        // floor test refuses 3.5, whose floor is 3, and lets 1e3 through as 1000.
        if (d != std::floor(d) || d < -9.0e18 || d > 9.0e18) Expected(range);
        v = static_cast<std::int64_t>(d);
    } else {
        Expected(range);
    }
    // The one test of min for all three number kinds; the checks above only make the conversion to
    // 64 bits sound.
    if (v < min || v > max) Expected(range);
    return v;
}

bool JsonValue::Boolean() const {
    if (ValueKind() != Kind::True && ValueKind() != Kind::False) Expected("true or false");
    return ValueKind() == Kind::True;
}

std::string JsonValue::String() const {
    if (ValueKind() != Kind::String) Expected("a string");
    return std::string(doc_->StringOf(node_));
}

std::string JsonValue::NonEmptyString() const {
    // The kind is tested first because StringOf follows the payload as a pointer, which it is for
    // String nodes alone.
    if (ValueKind() != Kind::String || doc_->StringOf(node_).empty()) Expected("a non-empty string");
    return std::string(doc_->StringOf(node_));
}

// Null gives an empty optional, while "" stays a value, so callers can tell the two apart.
std::optional<std::string> JsonValue::StringOrNull() const {
    if (IsNull()) return std::nullopt;
    if (ValueKind() != Kind::String) Expected("a string or null");
    return std::string(doc_->StringOf(node_));
}

JsonArray JsonValue::Array() const {
    if (!IsArray()) Expected("an array");
    return JsonArray(*this);
}

JsonArray JsonValue::NonEmptyArray() const {
    // Count has a meaning only for containers, hence the kind test before it.
    if (!IsArray() || doc_->Count(node_) == 0) Expected("a non-empty array");
    return JsonArray(*this);
}

// Element 2 of "instances" gets the path "instances[2]"; in an array at the root it is "[2]". The
// place is shared, not copied, between elements.
JsonValue JsonArray::Element(JsonDocument::Node node, std::size_t index) const {
    return JsonValue(*self_.doc_, node, self_.path_ + "[" + std::to_string(index) + "]", self_.place_);
}

// After [5], asking for [7] takes two steps, while [3] goes back to the first element and takes
// three. The remembered position changes even though the method is const, so two threads must not
// index the same JsonArray at once.
JsonValue JsonArray::operator[](std::size_t index) const {
    if (index < lastIndex_) {
        lastIndex_ = 0;
        lastNode_ = JsonDocument::FirstChild(self_.node_);
    }
    for (; lastIndex_ < index; ++lastIndex_) lastNode_ = self_.doc_->SubtreeEnd(lastNode_);
    return Element(lastNode_, index);
}

JsonObject JsonValue::Object() const { return JsonObject(*this); }

// Checked here once, so that Find and Finish can take the children to be pairs of key and value.
JsonObject::JsonObject(const JsonValue& value) : self_(value) {
    if (value.ValueKind() != Kind::Object) value.Expected("an object");
}

std::optional<JsonValue> JsonObject::Find(const char* key) const {
    const JsonDocument& doc = *self_.doc_;
    const std::string_view name(key);
    std::optional<JsonDocument::Node> found;
    // A key given twice: the last one counts, as when the members are read into a map one by one.
    const JsonDocument::Node end = doc.SubtreeEnd(self_.node_);
    // k stands on a key and k + 1 on its value, whose subtree is skipped whole. In
    // {"a":[1,2],"b":3} the keys are nodes 1 and 5: from 1 the step goes past the array at 2 and
    // its elements 3 and 4.
    for (JsonDocument::Node k = JsonDocument::FirstChild(self_.node_); k < end; k = doc.SubtreeEnd(k + 1))
        if (doc.StringOf(k) == name) found = k + 1;
    if (!found) return std::nullopt;
    return JsonValue(doc, *found, self_.path_.empty() ? std::string(key) : self_.path_ + "." + key, self_.place_);
}

JsonValue JsonObject::Required(const char* key) {
    asked_.emplace_back(key);
    auto value = Find(key);
    if (!value) self_.Fail("missing field \"" + std::string(key) + "\"");
    return *std::move(value);
}

std::optional<JsonValue> JsonObject::Optional(const char* key) {
    // Recorded even if the field is absent, so that Finish can list it among the known ones.
    asked_.emplace_back(key);
    return Find(key);
}

void JsonObject::Finish() const {
    // Of the fields nobody asked for, the first in byte order is named.
    const JsonDocument& doc = *self_.doc_;
    std::optional<std::string_view> unknown;
    const JsonDocument::Node end = doc.SubtreeEnd(self_.node_);
    for (JsonDocument::Node k = JsonDocument::FirstChild(self_.node_); k < end; k = doc.SubtreeEnd(k + 1)) {
        const std::string_view key = doc.StringOf(k);
        // Only a key smaller than the best so far is worth looking up: with "z" and then "b"
        // unknown, "b" replaces "z", and a later "c" is passed over.
        if (unknown && key >= *unknown) continue;
        if (std::find(asked_.begin(), asked_.end(), key) == asked_.end()) unknown = key;
    }
    if (!unknown) return;
    std::string known;
    for (const std::string& k : asked_) known += (known.empty() ? "" : ", ") + k;
    self_.Fail("unknown field " + Quoted(*unknown) + " (expected one of: " + known + ")");
}

namespace {

// The line and column of the byte at offset end of what next gives, byte by byte (-1 at its end).
template <class NextByte>
std::pair<int, std::size_t> Position(NextByte next, std::size_t end, int firstLine) {
    int line = firstLine;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < end; ++i) {
        const int c = next();
        if (c < 0) break;
        if (c == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return {line, end - lineStart + 1};
}

// The parser's reason with the one text it quotes in single quotes (the token last read, a number
// out of range) cut as every quoted value is.
std::string ReasonShown(std::string reason) {
    // First and last quote, so that an apostrophe inside the quoted token does not end it early.
    // With no quote, or just one, the reason is returned unchanged.
    const std::size_t open = reason.find('\'');
    const std::size_t close = reason.rfind('\'');
    if (open == std::string::npos || close <= open) return reason;
    return reason.substr(0, open + 1) + ShownValue(std::string_view(reason).substr(open + 1, close - open - 1)) +
           reason.substr(close);
}

// Parses with parse and turns the parser's failures into InputError naming place; position gives
// the line and column of a byte offset.
template <class Parse, class PositionOf>
JsonDocument ParseNaming(const std::string& place, Parse parse, PositionOf position) {
    // parse_error derives from nlohmann::json::exception, so its handler must come first or the
    // position would be lost.
    try {
        return parse();
    } catch (const nlohmann::json::parse_error& e) {
        // e.byte counts from 1 and points at the character where reading stopped.
        const auto [line, column] = position(e.byte == 0 ? 0 : e.byte - 1);
        std::string reason = e.what();
        // Keep the parser's reason, without its own position prefix.
        if (auto colon = reason.find(": "); colon != std::string::npos) reason = reason.substr(colon + 2);
        throw InputError(place + ":" + std::to_string(line) + ":" + std::to_string(column) + ": invalid JSON: " +
                         ReasonShown(std::move(reason)));
    } catch (const nlohmann::json::exception& e) {
        // A number beyond a double's range ("1e400"): the parser names the number, not its place.
        std::string reason = e.what();
        if (auto bracket = reason.find("] "); bracket != std::string::npos) reason = reason.substr(bracket + 2);
        throw InputError(place + ": invalid JSON: " + ReasonShown(std::move(reason)));
    } catch (const std::length_error& e) {
        // Raised by the document builder when there are more values than node numbers.
        throw InputError(place + ": " + e.what());
    }
}

}  // namespace

JsonDocument ParseJson(const std::string& text, const std::string& place, int firstLine) {
    return ParseNaming(
        place, [&] { return JsonDocument::Parse(text); },
        [&](std::size_t end) {
            std::size_t i = 0;
            // The cast to unsigned char keeps bytes from 0x80 up positive; as negative values they
            // would be taken for the end of the text.
            return Position([&] { return i < text.size() ? static_cast<unsigned char>(text[i++]) : -1; },
                            std::min(end, text.size()), firstLine);
        });
}

JsonDocument ParseJsonFile(const std::string& path) {
    // Binary mode keeps line ends untranslated, so the parser's byte offsets match those counted
    // when the file is read again.
    std::ifstream in(Utf8Path(path), std::ios::binary);
    std::error_code ec;
    // On some systems a folder opens as a stream without complaint, hence the separate test.
    // Passing ec keeps that test from throwing.
    if (!in || std::filesystem::is_directory(Utf8Path(path), ec)) ThrowUnreadable(path);
    JsonDocument doc = ParseNaming(
        path, [&] { return JsonDocument::Parse(in); },
        [&](std::size_t end) {
            // The parser has used up the first stream, so the file is opened afresh and counted
            // from its start, at a cost paid only on failure. Should it no longer open, get()
            // reports the end at once and Position stops.
            std::ifstream again(Utf8Path(path), std::ios::binary);
            return Position([&] { return again.get(); }, end, 1);
        });
    // bad() marks a failed read, unlike the flags set by simply reaching the end of the file.
    if (in.bad()) ThrowUnreadable(path, true);
    return doc;
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(Utf8Path(path), std::ios::binary);
    if (!in) ThrowUnreadable(path);
    std::ostringstream content;
    // An empty file inserts nothing, which sets the fail flag of content, not of in, so the result
    // is an empty string and no error.
    content << in.rdbuf();
    if (in.bad()) ThrowUnreadable(path, true);
    return content.str();
}

}  // namespace VxHost
