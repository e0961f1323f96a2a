// The Windows branch of the text files, directories, code page and local clock, checked against
// the Win32 API: what reaches the disk is read back with CreateFileW and ReadFile.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/LocalClock.h"
#include "platform/TextFile.h"

namespace {

using Platform::CodePageEncoder;

std::string Encode(const CodePageEncoder& encoder, std::u16string_view text) {
    std::string out;
    encoder.Append(out, text);
    return out;
}

std::wstring Wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }

TEST(WindowsCodePage, TheSystemsIsTheAnsiCodePage) {
    EXPECT_EQ(CodePageEncoder::System().Name(), "CP" + std::to_string(GetACP()));
    // What the Wine test environment (and a Western European Windows) has; the byte tables below
    // are for it.
    ASSERT_EQ(GetACP(), 1252u);
}

TEST(WindowsCodePage, ConvertsToTheCodePageAndWritesQuestionMarksForWhatItLacks) {
    struct Case {
        unsigned codePage;
        std::u16string text;
        std::string bytes;
    } cases[] = {
        {Platform::SystemCodePage, u"Quai Zo\u00e9", "Quai Zo\xe9"},
        {Platform::SystemCodePage, u"Stra\u00dfe \u20ac \u201c", "Stra\xdf" "e \x80 \x93"},
        // No look-alike: Windows would otherwise write "a", "l" and "O" for these three.
        {Platform::SystemCodePage, u"\u0101\u0142\u03a9", "???"},
        {1252, u"Caf\u00e9 \u2615", "Caf\xe9 ?"},
        {Platform::Utf8CodePage, u"Caf\u00e9 \u03a9", "Caf\xc3\xa9 \xce\xa9"},
        {1251, u"\u0416\u00e9", "\xc6?"},
    };
    for (const Case& c : cases) {
        const CodePageEncoder encoder(c.codePage);
        EXPECT_EQ(Encode(encoder, c.text), c.bytes) << "code page " << c.codePage;
    }
}

// A folder of its own under the temporary folder, whose name needs more than code page 1252.
class WindowsFiles : public testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
        const std::wstring t(temp);  // ends with a backslash
        root = std::u16string(t.begin(), t.end()) + u"velomark files \u0416 " +
               std::u16string(u"0123456789").substr(GetCurrentProcessId() % 10, 1);
        Remove(root);
    }
    void TearDown() override { Remove(root); }

    static void Remove(const std::u16string& folder) {
        std::wstring def = Wide(folder) + L"\\*";
        WIN32_FIND_DATAW found;
        HANDLE h = FindFirstFileW(def.c_str(), &found);
        if (h != INVALID_HANDLE_VALUE) {
            do {
                const std::wstring name = found.cFileName;
                if (name == L"." || name == L"..") continue;
                const std::u16string path = folder + u"\\" + std::u16string(name.begin(), name.end());
                if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    Remove(path);
                else
                    DeleteFileW(Wide(path).c_str());
            } while (FindNextFileW(h, &found));
            FindClose(h);
        }
        RemoveDirectoryW(Wide(folder).c_str());
    }

    static std::string ReadBytes(const std::u16string& path) {
        HANDLE h = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return "<cannot open: error " + std::to_string(GetLastError()) + ">";
        std::string bytes;
        char buffer[4096];
        DWORD n = 0;
        while (ReadFile(h, buffer, sizeof buffer, &n, nullptr) && n > 0) bytes.append(buffer, n);
        CloseHandle(h);
        return bytes;
    }

    static bool IsDirectory(const std::u16string& path) {
        const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    }

    std::u16string root;
};

TEST_F(WindowsFiles, ForceDirectoriesMakesEveryMissingParentOfABackslashPath) {
    const std::u16string deep = root + u"\\data\\Log\\";  // the export folder's form: a final backslash
    ASSERT_FALSE(IsDirectory(root));
    EXPECT_TRUE(Platform::ForceDirectories(deep));
    EXPECT_TRUE(IsDirectory(root + u"\\data"));
    EXPECT_TRUE(IsDirectory(root + u"\\data\\Log"));
    EXPECT_TRUE(Platform::DirectoryExists(deep));
    EXPECT_TRUE(Platform::DirectoryExists(root + u"/data/Log"));
    EXPECT_FALSE(Platform::FileExists(root + u"\\data\\Log"));
    // Once there, it is left as it is.
    EXPECT_TRUE(Platform::ForceDirectories(root + u"\\data\\Log"));
}

TEST_F(WindowsFiles, ATextFileIsWrittenInTheAnsiCodePageWithCrLf) {
    ASSERT_TRUE(Platform::ForceDirectories(root));
    const std::u16string name = root + u"\\Log_Quai Zo\u00e9_0__.csv";

    Platform::TextFile file;
    file.Assign(name);
    EXPECT_FALSE(Platform::FileExists(name));
    file.Rewrite();
    file.Write(u"Time,road,");
    file.WriteLine();
    file.Write(u"0.5,Quai Zo\u00e9 \u03a9");
    file.WriteLine();
    file.Close();
    EXPECT_TRUE(Platform::FileExists(name));
    EXPECT_FALSE(Platform::DirectoryExists(name));

    file.Append();
    file.Write(u"1.5,Stra\u00dfe");
    file.WriteLine();
    file.Close();

    EXPECT_EQ(ReadBytes(name), "Time,road,\r\n0.5,Quai Zo\xe9 ?\r\n1.5,Stra\xdf" "e\r\n");
}

TEST_F(WindowsFiles, CreatingAFileInAMissingFolderRaisesWithTheSystemsError) {
    Platform::TextFile file;
    file.Assign(root + u"\\missing\\file.csv");
    try {
        file.Rewrite();
        FAIL() << "the file was created in a missing folder";
    } catch (const std::ios_base::failure& e) {
        EXPECT_EQ(e.code().category(), std::system_category());
        EXPECT_EQ(e.code().value(), ERROR_PATH_NOT_FOUND) << e.what();
    }
}

// Names the Win32 layer turns into devices, in any folder and with any extension, and a named pipe:
// none is opened as a log file (opening COM1 or CON alone would reach the device).
TEST_F(WindowsFiles, DeviceNamesAndPipesAreNotOpened) {
    ASSERT_TRUE(Platform::ForceDirectories(root));
    const std::wstring pipeName = L"\\\\.\\pipe\\velomark-files-test";
    HANDLE pipe = CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    const std::u16string names[] = {root + u"\\NUL", root + u"\\con.csv", root + u"\\Com1.txt", root + u"\\lpt3 .csv",
                                    root + u"\\CONOUT$", std::u16string(pipeName.begin(), pipeName.end())};
    for (const std::u16string& name : names) {
        Platform::TextFile file;
        file.Assign(name);
        try {
            file.AppendOrCreate();
            ADD_FAILURE() << "opened " << std::string(name.begin(), name.end());
        } catch (const std::ios_base::failure& e) {
            EXPECT_EQ(e.code().value(), ERROR_INVALID_NAME) << e.what();
        }
        EXPECT_FALSE(file.IsOpen());
    }
    CloseHandle(pipe);
    Platform::TextFile file;
    file.Assign(root + u"\\Log_CONSOLE_0__.csv");  // only the whole name is a device's
    EXPECT_TRUE(file.AppendOrCreate());
    file.Close();
}

// Two writers that opened the file before either wrote: each line goes to the end as it is at the
// moment of its write, so neither overwrites the other's.
TEST_F(WindowsFiles, WritersThatOpenedTogetherEachAppendAtTheEnd) {
    ASSERT_TRUE(Platform::ForceDirectories(root));
    const std::u16string name = root + u"\\Log_shared.csv";
    Platform::TextFile first, second;
    first.Assign(name);
    second.Assign(name);
    EXPECT_TRUE(first.AppendOrCreate()) << "new";
    first.Write(u"header");
    first.WriteLine();
    first.Close();
    EXPECT_FALSE(first.AppendOrCreate());
    EXPECT_FALSE(second.AppendOrCreate());
    first.Write(u"one");
    first.WriteLine();
    second.Write(u"two");
    second.WriteLine();
    first.Close();
    second.Close();
    EXPECT_EQ(ReadBytes(name), "header\r\none\r\ntwo\r\n");
}

// A symbolic link to a file is followed and its file appended to; one that leads nowhere is not
// followed into a new file where it points. Skipped where links cannot be made (no privilege, or
// under Wine).
TEST_F(WindowsFiles, ALinkToAFileIsAppendedToAndALinkToNothingCreatesNothing) {
    ASSERT_TRUE(Platform::ForceDirectories(root));
    const std::u16string target = root + u"\\notes.txt", link = root + u"\\Log_link.csv";
    {
        Platform::TextFile file;
        file.Assign(target);
        file.Rewrite();
        file.Write(u"notes");
        file.Close();
    }
    // Wine 8 reports success without making a link: what is there afterwards decides.
    const BOOL made =
        CreateSymbolicLinkW(Wide(link).c_str(), Wide(target).c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
    const DWORD attributes = GetFileAttributesW(Wide(link).c_str());
    if (!made || attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        GTEST_SKIP() << "no symbolic link can be made here";
    Platform::TextFile file;
    file.Assign(link);
    EXPECT_FALSE(file.AppendOrCreate());
    file.Write(u",more");
    file.Close();
    EXPECT_EQ(ReadBytes(target), "notes,more");

    const std::u16string nowhere = root + u"\\nowhere.csv", dangling = root + u"\\Log_dangling.csv";
    ASSERT_TRUE(CreateSymbolicLinkW(Wide(dangling).c_str(), Wide(nowhere).c_str(),
                                    SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE));
    file.Assign(dangling);
    EXPECT_THROW(file.AppendOrCreate(), std::ios_base::failure);
    EXPECT_EQ(GetFileAttributesW(Wide(nowhere).c_str()), INVALID_FILE_ATTRIBUTES) << "the link's target was created";
    DeleteFileW(Wide(dangling).c_str());
    DeleteFileW(Wide(link).c_str());
}

TEST(WindowsLocalClock, IsTheSystemsLocalTime) {
    auto ticks = [](const SYSTEMTIME& t) {
        FILETIME f;
        SystemTimeToFileTime(&t, &f);
        return (static_cast<std::uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
    };
    SYSTEMTIME before, after;
    GetLocalTime(&before);
    const Platform::LocalDateTime now = Platform::LocalNow();
    GetLocalTime(&after);
    SYSTEMTIME ours{};
    ours.wYear = static_cast<WORD>(now.year);
    ours.wMonth = static_cast<WORD>(now.month);
    ours.wDay = static_cast<WORD>(now.day);
    ours.wHour = static_cast<WORD>(now.hour);
    ours.wMinute = static_cast<WORD>(now.minute);
    ours.wSecond = static_cast<WORD>(now.second);
    ours.wMilliseconds = static_cast<WORD>(now.millisecond);
    EXPECT_LE(ticks(before), ticks(ours));
    EXPECT_LE(ticks(ours), ticks(after));
}

}  // namespace

// A data folder deep enough that the export folder and the file's full name pass MAX_PATH (260):
// made, written, tested and read back through the extended-length form.
TEST_F(WindowsFiles, FoldersAndFilesPastTheShortPathLimitAreMadeAndWritten) {
    std::u16string data = root;
    while (data.size() < 280) data += u"\\" + std::u16string(40, u'd');
    const std::u16string log = data + u"\\Log\\";
    const std::u16string name = log + u"Log_20210303140509_Main_0__.csv";
    ASSERT_GT(name.size(), 300u);

    EXPECT_EQ(Platform::ToNativePath(name).substr(0, 4), L"\\\\?\\");
    EXPECT_EQ(Platform::ToNativePath(root), Wide(root)) << "a short path keeps its form";
    ASSERT_TRUE(Platform::ForceDirectories(log));
    EXPECT_TRUE(Platform::DirectoryExists(log));
    Platform::TextFile file;
    file.Assign(name);
    EXPECT_FALSE(Platform::FileExists(name));
    file.Rewrite();
    file.Write(u"Time,");
    file.WriteLine();
    file.Close();
    EXPECT_TRUE(Platform::FileExists(name));
    EXPECT_EQ(ReadBytes(u"\\\\?\\" + name), "Time,\r\n");

    // The fixture's clean-up works with short paths: the deep part goes here.
    EXPECT_EQ(Platform::RemoveFile(name), 0);
    for (std::u16string folder = log; folder.size() > root.size(); folder.resize(folder.find_last_of(u'\\')))
        if (folder.back() != u'\\') RemoveDirectoryW(Wide(u"\\\\?\\" + folder).c_str());
}
