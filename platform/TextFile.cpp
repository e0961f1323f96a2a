#include "platform/TextFile.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/FileSystem.h"
#include "platform/OsErrors.h"

namespace Platform {

using namespace OsError;

TextFile::~TextFile() { Abandon(); }

void TextFile::Abandon() noexcept {
    buffer_.clear();
    if (open_) CurrentFileCalls().close(handle_);
    open_ = false;
    rawAscii_ = false;
    created_ = false;
    lengthKnown_ = false;
}

void TextFile::Discard() noexcept {
    buffer_.clear();
    if (open_) CloseRemovingIfCreatedAndEmpty(CurrentFileCalls());
    open_ = false;
    rawAscii_ = false;
    created_ = false;
    lengthKnown_ = false;
}

// The file is removed before its handle goes where the system allows it (POSIX): a writer waiting
// for the lock then finds it without a name rather than writing into it after the removal. Windows
// does not remove a file that is open; there it goes after the close, unless another writer has it
// open by then, which keeps it.
void TextFile::CloseRemovingIfCreatedAndEmpty(const FileCalls& calls) noexcept {
    std::uint64_t length = 1;
    const bool remove = created_ && calls.size(handle_, length) == 0 && length == 0;
    const bool removed = remove && calls.unlink(native_) == 0;
    // The write's failure is what the caller reports; a close or removal that fails as well adds
    // nothing it could act on.
    static_cast<void>(calls.close(handle_));
    if (remove && !removed) static_cast<void>(calls.unlink(native_));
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
        endOfLastWrite_ = 0;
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
    endOfLastWrite_ = 0;
    if (const int error = CurrentFileCalls().open(native_, mode, handle_)) ThrowIoFailure(error, operation, name_);
    open_ = true;
    rawAscii_ = encoder_->KeepsAscii();
}

void TextFile::Rewrite() { Open(OpenMode::CreateTruncate, "create"); }
void TextFile::Append() { Open(OpenMode::Append, "open for appending"); }

bool TextFile::AppendOrCreate() {
    if (!assigned_) ThrowIoFailure(InvalidName, "open for appending", name_);
    Abandon();
    const FileCalls& calls = CurrentFileCalls();
    // The open itself tells whether the file is there. A round ends early when another writer
    // creates the file between the two opens, or removes it again; a name that is taken and yet
    // opens to nothing (a link that leads nowhere) gives up after the last round.
    int error = 0;
    const char* operation = "open for appending";
    std::uint64_t expected = endOfLastWrite_;
    endOfLastWrite_ = 0;
    for (int round = 0; round < 3; ++round) {
        operation = "open for appending";
        std::uint64_t length = expected;
        expected = 0;
        error = calls.openSized(native_, OpenMode::Append, handle_, length);
        if (error == FileNotFound) {
            operation = "create";
            error = calls.openSized(native_, OpenMode::CreateNew, handle_, length);
            if (error == NameTaken) continue;
            created_ = error == 0;
        }
        if (error) break;
        open_ = true;
        rawAscii_ = encoder_->KeepsAscii();
        lengthKnown_ = true;
        lengthAtOpen_ = length;
        if (length > 0) return false;
        operation = "open for appending";
        bool gone = false;
        error = HoldEmpty(calls, length, gone);
        if (error) {
            Discard();
            break;
        }
        lengthAtOpen_ = length;
        if (!gone) return length == 0;
        Abandon();
        error = FileNotFound;
    }
    ThrowIoFailure(error, operation, name_);
}

// Takes the writers' lock on a file found empty and looks again: length is what it holds now, and
// gone tells that its creator removed it meanwhile. Another writer holds the lock only while it
// writes one record; when the lock cannot be had (a stranger keeps it, or the file system has no
// such locks), the length found before decides.
int TextFile::HoldEmpty(const FileCalls& calls, std::uint64_t& length, bool& gone) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point giveUp = Clock::now() + std::chrono::milliseconds(100);
    int error;
    while ((error = calls.lock(handle_)) == LockHeld && Clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    if (error) return 0;
    std::uint64_t links = 1;
    if ((error = calls.links(handle_, links)) != 0) return error;
    gone = links == 0;
    return gone ? 0 : calls.size(handle_, length);
}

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

int TextFile::WriteBuffer(const FileCalls& calls) {
    if (buffer_.empty()) return 0;
    std::size_t taken = 0;
    int error = calls.write(handle_, buffer_.data(), buffer_.size(), taken);
    if (taken > buffer_.size()) taken = buffer_.size();
    if (!error && taken == buffer_.size()) return 0;
    if (!error) error = NoProgress;
    if (taken > 0) CutBack(calls, taken);
    return error;
}

// The part the OS took ends where the handle stands now. It is cut off only when the file still ends
// there: what another writer appended after it would go with it.
void TextFile::CutBack(const FileCalls& calls, std::size_t taken) noexcept {
    std::uint64_t end = 0, length = 0;
    if (calls.position(handle_, end) != 0 || calls.size(handle_, length) != 0) return;
    // Best effort: the failed write is reported either way.
    if (end == length && end >= taken) static_cast<void>(calls.truncate(handle_, end - taken));
}

void TextFile::Close() {
    RequireOpen("close");
    open_ = false;
    rawAscii_ = false;
    const FileCalls& calls = CurrentFileCalls();
    const std::size_t size = buffer_.size();
    const int writeError = WriteBuffer(calls);
    buffer_.clear();
    const bool lengthKnown = lengthKnown_;
    lengthKnown_ = false;
    if (writeError) {
        CloseRemovingIfCreatedAndEmpty(calls);
        created_ = false;
        ThrowIoFailure(writeError, "write to", name_);
    }
    created_ = false;
    if (const int closeError = calls.close(handle_)) ThrowIoFailure(closeError, "close", name_);
    if (lengthKnown) endOfLastWrite_ = lengthAtOpen_ + size;
}

}  // namespace Platform
