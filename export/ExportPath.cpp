// The export folder and the names of new log files.
#include "export/ExportPath.h"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <string>
#include <utility>

#include "platform/FileNames.h"
#include "platform/FileSystem.h"
#include "platform/LocalClock.h"
#include "platform/Paths.h"

namespace VelomarkPluginMain {

namespace {

// "yyyymmddhhnnss".
std::u16string Timestamp(const Platform::LocalDateTime& t) {
    char text[14];
    const int parts[] = {t.year, t.month, t.day, t.hour, t.minute, t.second};
    int at = 14;
    for (int i = 5; i >= 0; --i) {
        int value = parts[i];
        for (int width = i == 0 ? 4 : 2; width > 0; --width, value /= 10) text[--at] = static_cast<char>('0' + value % 10);
    }
    return std::u16string(text, text + sizeof text);
}

std::u16string Decimal(unsigned value) {
    char text[10];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::u16string(text, end);
}

// A host text as a piece of a file name: each character a name cannot hold becomes "_", so that
// no text can name another folder or make the name impossible.
std::u16string NamePiece(std::u16string text) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!Platform::CanStandInFileName(text[i])) text[i] = u'_';
    return text;
}

// Shortens the road piece, then the session piece, so that the whole name fits the file system.
void FitName(std::u16string& road, std::u16string& session, std::size_t fixedLength) {
    const std::size_t roadLength = Platform::FileNameLength(road), sessionLength = Platform::FileNameLength(session);
    if (fixedLength + roadLength + sessionLength <= Platform::FileNameLimit) return;
    const std::size_t room = Platform::FileNameLimit - std::min(Platform::FileNameLimit, fixedLength);
    if (sessionLength < room) {
        road.resize(Platform::FileNameStart(road, room - sessionLength).size());
        return;
    }
    road.clear();
    session.resize(Platform::FileNameStart(session, room).size());
}

}  // namespace

void ExportFolderState::Remember(const std::u16string& folder, int error) {
    std::lock_guard lock(mutex_);
    folder_ = error ? folder : std::u16string();
    error_ = error;
    unmade_.store(error != 0, std::memory_order_relaxed);
}

void ExportFolderState::RaiseIfUnmade(std::u16string_view fileName) {
    std::unique_lock lock(mutex_);
    if (error_ == 0 || !fileName.starts_with(folder_)) return;
    // Made since (by the user, say): the record goes on and finds out for itself.
    if (Platform::DirectoryExists(folder_)) return;
    const std::u16string folder = folder_;
    const int error = error_;
    lock.unlock();
    Platform::ThrowIoFailure(error, "make the export folder", folder);
}

std::u16string ExportFolder(std::u16string dataFolder) {
    std::u16string folder = std::move(dataFolder);
    folder += Platform::PathSeparator;
    folder += u"Log";
    folder += Platform::PathSeparator;
    return folder;
}

void MakeExportFolder(const std::u16string& folder) {
    LastExportFolder.Remember(folder, Platform::DirectoryExists(folder) ? 0 : Platform::MakeDirectories(folder));
}

std::u16string LogFileName(std::u16string folder, std::u16string road, std::uint16_t driverIndex, std::u16string session) {
    std::u16string name = std::move(folder);
    road = NamePiece(std::move(road));
    const std::u16string stamp = Timestamp(Platform::LocalNow());
    const std::u16string index = Decimal(driverIndex);
    session = NamePiece(std::move(session));
    // "Log_", the stamp, "_", "_", the index, "_" and "_.csv": all ASCII, one unit each.
    FitName(road, session, 4 + stamp.size() + 2 + index.size() + 1 + 5);
    name += u"Log_";
    name += stamp;
    name += u'_';
    name += road;
    name += u'_';
    name += index;
    name += u'_';
    name += session;
    name += u"_.csv";
    return name;
}

}  // namespace VelomarkPluginMain
