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
        if (value_->is_number_unsigned() && value_->get<std::uint64_t>() > static_cast<std::uint64_t>(max))
            Expected(range);
        v = value_->get<std::int64_t>();
    } else if (value_->is_number_float()) {
        // 3.0 is accepted as 3; 3.5 is not an integer.
        double d = value_->get<double>();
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

std::vector<JsonValue> JsonValue::Array() const {
    if (!value_->is_array()) Expected("an array");
    std::vector<JsonValue> items;
    items.reserve(value_->size());
    for (std::size_t i = 0; i < value_->size(); ++i)
        items.emplace_back((*value_)[i], path_ + "[" + std::to_string(i) + "]", place_);
    return items;
}

std::vector<JsonValue> JsonValue::NonEmptyArray() const {
    if (!value_->is_array() || value_->empty()) Expected("a non-empty array");
    return Array();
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
    asked_.emplace_back(key);
    auto it = self_.value_->find(key);
    if (it == self_.value_->end()) return std::nullopt;
    return JsonValue(*it, self_.path_.empty() ? key : self_.path_ + "." + key, self_.place_);
}

void JsonObject::Finish() const {
    for (const auto& [key, value] : self_.value_->items()) {
        if (std::find(asked_.begin(), asked_.end(), key) != asked_.end()) continue;
        std::string known;
        for (const std::string& k : asked_) known += (known.empty() ? "" : ", ") + k;
        self_.Fail("unknown field \"" + key + "\" (expected one of: " + known + ")");
    }
}

nlohmann::json ParseJson(const std::string& text, const std::string& place, int firstLine) {
    try {
        return nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        // e.byte counts from 1 and points at the character where reading stopped.
        std::size_t end = std::min<std::size_t>(e.byte == 0 ? 0 : e.byte - 1, text.size());
        int line = firstLine;
        std::size_t lineStart = 0;
        for (std::size_t i = 0; i < end; ++i)
            if (text[i] == '\n') {
                ++line;
                lineStart = i + 1;
            }
        const std::size_t column = end - lineStart + 1;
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

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(Utf8Path(path), std::ios::binary);
    if (!in) throw InputError(path + ": cannot be read");
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) throw InputError(path + ": cannot be read");
    return content.str();
}

}  // namespace VxHost
