#include "TextFile.h"

#include <cstring>

#include "FileSystem.h"
#include "OsErrors.h"
#include "Paths.h"

namespace Platform {

using namespace OsError;

TextFile::~TextFile() { Abandon(); }

void TextFile::Abandon() noexcept {
    buffer_.clear();
    if (open_) CurrentFileCalls().close(handle_);
    open_ = false;
    rawAscii_ = false;
}

void TextFile::Assign(std::u16string_view name, unsigned codePage) {
    Abandon();
    // Binding the same name again (a record after a record) needs no new conversion.
    // Compared as bytes: equality of UTF-16 text is equality of its code units.
    const bool sameName =
        assigned_ && name.size() == name_.size() &&
        (name.empty() || std::memcmp(name.data(), name_.data(), name.size() * sizeof(char16_t)) == 0);
    assigned_ = false;
    if (!sameName) {
        name_.assign(name);
        if (name.find(u'\0') != std::u16string_view::npos) ThrowIoFailure(InvalidName, "bind", name_);
        native_ = ToNativePath(name);
    }
    if (codePage == SystemCodePage) {
        encoder_ = &CodePageEncoder::System();
        if (ownEncoder_) ownEncoder_.reset();
    } else {
        ownEncoder_ = std::make_unique<CodePageEncoder>(codePage);
        encoder_ = ownEncoder_.get();
    }
    assigned_ = true;
}

void TextFile::Open(OpenMode mode, const char* operation) {
    if (!assigned_) ThrowIoFailure(InvalidName, operation, name_);
    Abandon();
    if (const int error = CurrentFileCalls().open(native_, mode, handle_)) ThrowIoFailure(error, operation, name_);
    open_ = true;
    rawAscii_ = encoder_->KeepsAscii();
}

void TextFile::Rewrite() { Open(OpenMode::CreateTruncate, "create"); }
void TextFile::Append() { Open(OpenMode::Append, "open for appending"); }

void TextFile::RequireOpen(const char* operation) const {
    if (!open_) ThrowIoFailure(NotOpen, operation, name_);
}

void TextFile::Write(std::u16string_view text) {
    RequireOpen("write to");
    encoder_->Append(buffer_, text);
}

void TextFile::WriteConvertedAscii(std::string_view ascii) {
    RequireOpen("write to");
    encoder_->AppendAscii(buffer_, ascii);
}

void TextFile::WriteLine() {
    RequireOpen("write to");
    encoder_->AppendAscii(buffer_, LineBreak);
}

int TextFile::WriteBuffer(const FileCalls& calls) {
    std::size_t total = 0;
    while (total < buffer_.size()) {
        std::size_t taken = 0;
        int error = calls.write(handle_, buffer_.data() + total, buffer_.size() - total, taken);
        total += taken < buffer_.size() - total ? taken : buffer_.size() - total;
        if (!error && taken == 0) error = NoProgress;
        if (error) {
            // Take back the part the OS took, from the end it has now.
            std::uint64_t length = 0;
            if (total > 0 && calls.size(handle_, length) == 0 && length >= total) calls.truncate(handle_, length - total);
            return error;
        }
    }
    buffer_.clear();
    return 0;
}

void TextFile::Close() {
    RequireOpen("close");
    open_ = false;
    rawAscii_ = false;
    const FileCalls& calls = CurrentFileCalls();
    const int writeError = WriteBuffer(calls);
    buffer_.clear();
    const int closeError = calls.close(handle_);
    if (writeError) ThrowIoFailure(writeError, "write to", name_);
    if (closeError) ThrowIoFailure(closeError, "close", name_);
}

}  // namespace Platform
