#include "sim/files/JsonDocument.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <limits>
#include <stdexcept>
#include <unordered_map>

#include <nlohmann/json.hpp>

namespace VxHost {

namespace {

// Containers keep their element count in the low half of the payload and, once closed, the node
// after their subtree in the high half.
constexpr std::uint64_t CountMask = 0xffffffffu;

// Strings this short are looked up before they are stored, so that repeats are kept once; the
// table stays small whatever the file holds.
constexpr std::size_t SharedStringLength = 32;
constexpr std::size_t SharedStringsAtMost = 4096;

constexpr std::size_t ArenaFirstChunk = 1024, ArenaLargestChunk = 64 * 1024;

}  // namespace

// Fills a JsonDocument from the parser's events (the interface nlohmann::json::sax_parse calls).
class JsonDocumentBuilder {
public:
    explicit JsonDocumentBuilder(JsonDocument& doc) : doc_(doc) {}

    bool null() { return Value(JsonDocument::Kind::Null, 0); }
    bool boolean(bool value) { return Value(value ? JsonDocument::Kind::True : JsonDocument::Kind::False, 0); }
    bool number_integer(std::int64_t value) {
        return Value(JsonDocument::Kind::Integer, static_cast<std::uint64_t>(value));
    }
    bool number_unsigned(std::uint64_t value) { return Value(JsonDocument::Kind::Unsigned, value); }
    bool number_float(double value, const std::string&) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return Value(JsonDocument::Kind::Float, bits);
    }
    bool string(std::string& value) { return Value(JsonDocument::Kind::String, Store(value)); }
    bool binary(nlohmann::json::binary_t&) { return true; }  // JSON text holds none
    bool start_object(std::size_t) { return Open(JsonDocument::Kind::Object); }
    bool key(std::string& value) {
        ++Payload(open_.back());  // a member of the object
        Add(JsonDocument::Kind::String, Store(value));
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(std::size_t) { return Open(JsonDocument::Kind::Array); }
    bool end_array() { return Close(); }
    // The parser's own exception, raised as its document parser raises it.
    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& error) {
        throw error;
    }

private:
    std::uint64_t& Payload(JsonDocument::Node n) {
        return doc_.blocks_[n / JsonDocument::BlockNodes]->payloads[n % JsonDocument::BlockNodes];
    }

    JsonDocument::Node Add(JsonDocument::Kind kind, std::uint64_t payload) {
        if (doc_.size_ >= std::numeric_limits<JsonDocument::Node>::max())
            throw std::length_error("more values than can be read (4294967295)");
        const auto n = static_cast<JsonDocument::Node>(doc_.size_);
        // Blocks are not zeroed: every node is written before it is read.
        if (n % JsonDocument::BlockNodes == 0) doc_.blocks_.emplace_back(new JsonDocument::Nodes);
        auto& block = *doc_.blocks_.back();
        block.kinds[n % JsonDocument::BlockNodes] = static_cast<std::uint8_t>(kind);
        block.payloads[n % JsonDocument::BlockNodes] = payload;
        ++doc_.size_;
        return n;
    }

    // A value: an element of the array it is in; in an object the key before it was the member.
    bool Value(JsonDocument::Kind kind, std::uint64_t payload) {
        if (!open_.empty() && doc_.KindOf(open_.back()) == JsonDocument::Kind::Array) ++Payload(open_.back());
        Add(kind, payload);
        return true;
    }

    bool Open(JsonDocument::Kind kind) {
        if (!open_.empty() && doc_.KindOf(open_.back()) == JsonDocument::Kind::Array) ++Payload(open_.back());
        open_.push_back(Add(kind, 0));
        return true;
    }

    bool Close() {
        std::uint64_t& payload = Payload(open_.back());
        payload = (doc_.size_ << 32) | (payload & CountMask);
        open_.pop_back();
        return true;
    }

    // Puts text in the arena (or finds it there) and returns where it begins, as a payload.
    std::uint64_t Store(std::string_view text) {
        const bool shared = text.size() <= SharedStringLength;
        if (shared)
            if (auto found = stored_.find(text); found != stored_.end()) return found->second;

        unsigned char length[10];
        std::size_t lengthBytes = 0;
        for (std::uint64_t n = text.size();; n >>= 7) {
            length[lengthBytes++] = static_cast<unsigned char>((n & 0x7f) | (n >= 0x80 ? 0x80 : 0));
            if (n < 0x80) break;
        }
        const std::size_t bytes = lengthBytes + text.size();
        char* at = nullptr;
        if (bytes > ArenaLargestChunk / 4) {
            // A long string has an allocation of its own; the chunk being filled stays in use.
            doc_.arena_.emplace_back(new char[bytes]);
            at = doc_.arena_.back().get();
        } else {
            if (bytes > doc_.arenaFree_) {
                // Chunks grow from small (a replay line is a document of its own) to their largest.
                while (nextChunk_ < ArenaLargestChunk && nextChunk_ < bytes) nextChunk_ *= 2;
                const std::size_t chunk = nextChunk_;
                nextChunk_ = std::min(ArenaLargestChunk, nextChunk_ * 2);
                doc_.arena_.emplace_back(new char[chunk]);
                doc_.arenaNext_ = doc_.arena_.back().get();
                doc_.arenaFree_ = chunk;
            }
            at = doc_.arenaNext_;
            doc_.arenaNext_ += bytes;
            doc_.arenaFree_ -= bytes;
        }
        std::memcpy(at, length, lengthBytes);
        if (!text.empty()) std::memcpy(at + lengthBytes, text.data(), text.size());
        const auto payload = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(at));
        if (shared && stored_.size() < SharedStringsAtMost)
            stored_.emplace(std::string_view(at + lengthBytes, text.size()), payload);
        return payload;
    }

    JsonDocument& doc_;
    std::vector<JsonDocument::Node> open_;  // the containers not yet closed, innermost last
    std::unordered_map<std::string_view, std::uint64_t> stored_;
    std::size_t nextChunk_ = ArenaFirstChunk;
};

JsonDocument::JsonDocument() = default;
JsonDocument::JsonDocument(JsonDocument&&) noexcept = default;
JsonDocument& JsonDocument::operator=(JsonDocument&&) noexcept = default;
JsonDocument::~JsonDocument() = default;

JsonDocument JsonDocument::Parse(const std::string& text) {
    JsonDocument doc;
    JsonDocumentBuilder builder(doc);
    nlohmann::json::sax_parse(text, &builder);
    return doc;
}

JsonDocument JsonDocument::Parse(std::istream& in) {
    JsonDocument doc;
    JsonDocumentBuilder builder(doc);
    nlohmann::json::sax_parse(in, &builder);
    return doc;
}

double JsonDocument::FloatOf(Node n) const noexcept {
    const std::uint64_t bits = Payload(n);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

std::string_view JsonDocument::StringOf(Node n) const noexcept {
    const char* at = reinterpret_cast<const char*>(static_cast<std::uintptr_t>(Payload(n)));
    std::uint64_t length = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*at++);
        length |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
        if (!(byte & 0x80)) break;
    }
    return {at, static_cast<std::size_t>(length)};
}

JsonDocument::Node JsonDocument::SubtreeEnd(Node n) const noexcept {
    const Kind kind = KindOf(n);
    if (kind == Kind::Array || kind == Kind::Object) return static_cast<Node>(Payload(n) >> 32);
    return n + 1;
}

std::uint32_t JsonDocument::Count(Node n) const noexcept { return static_cast<std::uint32_t>(Payload(n) & CountMask); }

}  // namespace VxHost
