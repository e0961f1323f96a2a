/*
 * Turns JSON text into a parsed document and reads it through typed accessors that raise
 * InputError on a value of the wrong kind. ParseJson or ParseJsonFile yields the document; a
 * JsonValue points at a node in it, and arrays and objects hand out further JsonValues with a
 * longer path and the same shared place. The document must therefore outlive the readers made from
 * it. For an object, the fields are taken first and Finish comes last, since it judges the file's
 * fields against those asked for so far.
 */
#include "sim/JsonReader.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "sim/Files.h"

namespace VxHost {

namespace {

std::string Describe(const nlohmann::json& v) {
    switch (v.type()) {
        case nlohmann::json::value_t::null: return "null";
        case nlohmann::json::value_t::boolean: return v.get<bool>() ? "true" : "false";
        case nlohmann::json::value_t::string: return "a string";
        case nlohmann::json::value_t::array: return "an array";
        case nlohmann::json::value_t::object: return "an object";
        case nlohmann::json::value_t::number_float: return "the number " + v.dump();
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned: return "the number " + v.dump();
        default: return "a value of another kind";
    }
}

std::string Where(const std::string& path) { return path.empty() ? "top level" : path; }

}  // namespace

void JsonValue::Fail(std::string_view message) const {
    throw InputError(*place_ + ": " + Where(path_) + ": " + std::string(message));
}

void JsonValue::Expected(std::string_view expected) const {
    Fail("expected " + std::string(expected) + ", found " + Describe(*value_));
}

double JsonValue::Number() const {
    if (!value_->is_number()) Expected("a number");
    return value_->get<double>();
}

double JsonValue::NumberAtLeast(double min) const {
    double v = Number();
    // Written as a negated comparison so that a NaN, which compares false with everything, is
    // refused too.
    if (!(v >= min)) {
        std::ostringstream text;
        text << "a number of at least " << min;
        Expected(text.str());
    }
    return v;
}

std::int64_t JsonValue::Integer(std::int64_t min, std::int64_t max) const {
    const std::string range = "an integer from " + std::to_string(min) + " to " + std::to_string(max);
    std::int64_t v = 0;
    if (value_->is_number_integer()) {
        // The library counts unsigned values as integers too, so both kinds arrive here. One above
        // max is refused before the conversion to a signed type: 18446744073709551615 would turn
        // into -1 and could pass a range that holds -1.
        if (value_->is_number_unsigned() && value_->get<std::uint64_t>() > static_cast<std::uint64_t>(max))
            Expected(range);
        v = value_->get<std::int64_t>();
    } else if (value_->is_number_float()) {
        // 3.0 is accepted as 3; 3.5 is not an integer.
        double d = value_->get<double>();
        // The bounds lie just inside the 64-bit range, which ends near 9.22e18, since converting a
        // double beyond it is undefined. A whole number in float notation above 9.0e18 is
        // therefore refused whatever max says.
        if (d != std::floor(d) || d < -9.0e18 || d > 9.0e18) Expected(range);
        v = static_cast<std::int64_t>(d);
    } else {
        Expected(range);
    }
    if (v < min || v > max) Expected(range);
    return v;
}

bool JsonValue::Boolean() const {
    if (!value_->is_boolean()) Expected("true or false");
    return value_->get<bool>();
}

std::string JsonValue::String() const {
    if (!value_->is_string()) Expected("a string");
    return value_->get<std::string>();
}

std::string JsonValue::NonEmptyString() const {
    if (!value_->is_string() || value_->get_ref<const std::string&>().empty()) Expected("a non-empty string");
    return value_->get<std::string>();
}

std::optional<std::string> JsonValue::StringOrNull() const {
    if (value_->is_null()) return std::nullopt;
    if (!value_->is_string()) Expected("a string or null");
    return value_->get<std::string>();
}

JsonArray JsonValue::Array() const {
    if (!value_->is_array()) Expected("an array");
    return JsonArray(*this);
}

JsonArray JsonValue::NonEmptyArray() const {
    if (!value_->is_array() || value_->empty()) Expected("a non-empty array");
    return JsonArray(*this);
}

JsonValue JsonArray::operator[](std::size_t index) const {
    // The index is not checked here, and the library leaves one past the end of a const array
    // undefined. Element 2 of "instances" gets the path "instances[2]".
    return JsonValue((*self_.value_)[index], self_.path_ + "[" + std::to_string(index) + "]", self_.place_);
}

JsonObject JsonValue::Object() const { return JsonObject(*this); }

JsonObject::JsonObject(const JsonValue& value) : self_(value) {
    if (!value.value_->is_object()) value.Expected("an object");
}

JsonValue JsonObject::Required(const char* key) {
    asked_.emplace_back(key);
    const std::string path = self_.path_.empty() ? key : self_.path_ + "." + key;
    auto it = self_.value_->find(key);
    if (it == self_.value_->end()) self_.Fail("missing field \"" + std::string(key) + "\"");
    return JsonValue(*it, path, self_.place_);
}

std::optional<JsonValue> JsonObject::Optional(const char* key) {
    // Noted even if the field is absent, so that Finish can list it among the known ones. A field
    // present with null is returned as a value, not as nullopt.
    asked_.emplace_back(key);
    auto it = self_.value_->find(key);
    if (it == self_.value_->end()) return std::nullopt;
    return JsonValue(*it, self_.path_.empty() ? key : self_.path_ + "." + key, self_.place_);
}

void JsonObject::Finish() const {
    // With "time" and "state" asked for, a field "tiem" in the file raises: unknown field "tiem"
    // (expected one of: time, state).
    for (const auto& [key, value] : self_.value_->items()) {
        if (std::find(asked_.begin(), asked_.end(), key) != asked_.end()) continue;
        std::string known;
        for (const std::string& k : asked_) known += (known.empty() ? "" : ", ") + k;
        self_.Fail("unknown field \"" + key + "\" (expected one of: " + known + ")");
    }
}

namespace {

// The line and column of the byte at offset end of what next gives, byte by byte (-1 at its end).
template <class NextByte>
std::pair<int, std::size_t> Position(NextByte next, std::size_t end, int firstLine) {
    // Offset 4 in "{\n  x" passes the line break at offset 1, so the line becomes 2, lineStart
    // becomes 2 and the column is 4 - 2 + 1 = 3. Columns count bytes, so a character of several
    // UTF-8 bytes moves them by more than one.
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

// Parses with parse and turns the parser's failures into InputError naming place; position gives
// the line and column of a byte offset.
template <class Parse, class PositionOf>
nlohmann::json ParseNaming(const std::string& place, Parse parse, PositionOf position) {
    // The parse_error handler stands first: that type derives from the library's general
    // exception, whose handler would otherwise take it and lose the position.
    try {
        return parse();
    } catch (const nlohmann::json::parse_error& e) {
        // e.byte counts from 1 and points at the character where reading stopped.
        const auto [line, column] = position(e.byte == 0 ? 0 : e.byte - 1);
        std::string reason = e.what();
        // Keep the parser's reason, without its own position prefix.
        if (auto colon = reason.find(": "); colon != std::string::npos) reason = reason.substr(colon + 2);
        throw InputError(place + ":" + std::to_string(line) + ":" + std::to_string(column) + ": invalid JSON: " +
                         reason);
    } catch (const nlohmann::json::exception& e) {
        // A number beyond a double's range ("1e400"): the parser names the number, not its place.
        std::string reason = e.what();
        if (auto bracket = reason.find("] "); bracket != std::string::npos) reason = reason.substr(bracket + 2);
        throw InputError(place + ": invalid JSON: " + reason);
    }
}

}  // namespace

nlohmann::json ParseJson(const std::string& text, const std::string& place, int firstLine) {
    return ParseNaming(
        place, [&] { return nlohmann::json::parse(text); },
        [&](std::size_t end) {
            // The cast keeps bytes above 127 from turning negative, which Position would take for
            // the end of the text.
            std::size_t i = 0;
            return Position([&] { return i < text.size() ? static_cast<unsigned char>(text[i++]) : -1; },
                            std::min(end, text.size()), firstLine);
        });
}

nlohmann::json ParseJsonFile(const std::string& path) {
    std::ifstream in(Utf8Path(path), std::ios::binary);
    std::error_code ec;
    // Some platforms open a directory as a file without complaint, so it is tested for separately;
    // the error_code form keeps that test from throwing.
    if (!in || std::filesystem::is_directory(Utf8Path(path), ec)) throw InputError(path + ": cannot be read");
    nlohmann::json doc = ParseNaming(
        path, [&] { return nlohmann::json::parse(in); },
        [&](std::size_t end) {
            // The parser has consumed the first stream, so the bytes up to the error are read
            // again from a fresh one. get gives a negative value at the end, as Position expects.
            std::ifstream again(Utf8Path(path), std::ios::binary);
            return Position([&] { return again.get(); }, end, 1);
        });
    if (in.bad()) throw InputError(path + ": cannot be read");
    return doc;
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(Utf8Path(path), std::ios::binary);
    if (!in) throw InputError(path + ": cannot be read");
    std::ostringstream content;
    // An empty file sets the fail bit of content, not of in, and so gives an empty string.
    content << in.rdbuf();
    if (in.bad()) throw InputError(path + ": cannot be read");
    return content.str();
}

}  // namespace VxHost
