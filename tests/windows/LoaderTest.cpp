// The Windows branch of the platform layer, checked against the Win32 API it wraps: the counter,
// the folder of the running program, and loading the plug-in DLL the way the Windows host does.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <string_view>

#include "VxPluginEntry.h"
#include "platform/DynamicLibrary.h"
#include "platform/ExecutablePath.h"
#include "platform/Paths.h"
#include "platform/PerformanceCounter.h"
#include "platform/Utf.h"

namespace {

std::wstring Wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }

TEST(WindowsCounter, IsTheSystemsPerformanceCounter) {
    LARGE_INTEGER frequency;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    EXPECT_EQ(Platform::PerformanceFrequency(), frequency.QuadPart);

    LARGE_INTEGER before, after;
    QueryPerformanceCounter(&before);
    const std::int64_t ours = Platform::ReadPerformanceCounter();
    QueryPerformanceCounter(&after);
    EXPECT_LE(before.QuadPart, ours);
    EXPECT_LE(ours, after.QuadPart);
}

TEST(WindowsPaths, UseBackslashesAndCrLf) {
    EXPECT_EQ(Platform::PathSeparator, u"\\");
    EXPECT_EQ(Platform::LineBreak, "\r\n");

    wchar_t module[MAX_PATH];
    const DWORD n = GetModuleFileNameW(nullptr, module, MAX_PATH);
    ASSERT_GT(n, 0u);
    std::wstring expected(module, n);
    expected.resize(expected.find_last_of(L'\\'));
    const std::u16string ours = Platform::FromUtf8(Platform::ExecutableDirectory());
    EXPECT_EQ(Wide(ours), expected);
}

// A copy of the built plug-in in a folder whose name needs more than the ANSI code page, so the path
// only survives if it reaches LoadLibraryW as UTF-16.
class PluginCopy : public testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH];
        ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
        folder = std::wstring(temp) + L"velomark \u0416\u00e9\u03a9 " + std::to_wstring(GetCurrentProcessId());
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
        const std::wstring source = Wide(Platform::FromUtf8(Platform::ExecutableDirectory())) + L"\\Velomark.dll";
        copy = folder + L"\\Velomark.dll";
        ASSERT_TRUE(CopyFileW(source.c_str(), copy.c_str(), FALSE)) << "cannot copy the plug-in, error " << GetLastError();
    }
    void TearDown() override {
        library.Unload();
        DeleteFileW(copy.c_str());
        RemoveDirectoryW(folder.c_str());
    }

    std::string CopyUtf8() const { return Platform::ToUtf8(std::u16string(copy.begin(), copy.end())); }

    std::wstring folder, copy;
    Platform::DynamicLibrary library;
};

TEST_F(PluginCopy, LoadsFromAFolderWithNonAnsiCharactersAndFindsTheRoutinesByTheirCppNames) {
    std::string error;
    ASSERT_TRUE(library.Load(CopyUtf8(), error)) << error;

    // The loaded module is the copy, not a DLL of the same name found elsewhere on the search path.
    HMODULE loaded = GetModuleHandleW(copy.c_str());
    ASSERT_NE(loaded, nullptr);

    const std::string unit = Vx::PluginMainUnit("Velomark");
    for (std::string_view routine : Vx::PluginRoutines) {
        const std::string symbol = Vx::PluginEntrySymbol(unit, routine);
        void* found = library.Find(symbol, error);
        EXPECT_NE(found, nullptr) << symbol << ": " << error;
        EXPECT_EQ(found, reinterpret_cast<void*>(GetProcAddress(loaded, symbol.c_str()))) << symbol;
    }

    auto* registerUserPlugin = reinterpret_cast<Vx::TRegisterUserPluginRoutine*>(
        library.Find(Vx::PluginEntrySymbol(unit, "RegisterUserPlugin"), error));
    ASSERT_NE(registerUserPlugin, nullptr) << error;
    std::u16string title, version, vendor;
    registerUserPlugin(title, version, vendor);
    EXPECT_FALSE(title.empty());
    EXPECT_FALSE(version.empty());
}

TEST_F(PluginCopy, ReportsTheLoadersReasonForAMissingLibraryAndAMissingRoutine) {
    std::string error;
    EXPECT_FALSE(library.Load(Platform::ToUtf8(std::u16string(folder.begin(), folder.end())) + "\\Missing.dll", error));
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_FALSE(error.empty());
    EXPECT_NE(error.back(), '\n') << "the system's message keeps its line break: " << error;

    ASSERT_TRUE(library.Load(CopyUtf8(), error)) << error;
    error.clear();
    // Undecorated names are not exported: the host must look routines up by their C++ names.
    EXPECT_EQ(library.Find("LoadPlugin", error), nullptr);
    EXPECT_FALSE(error.empty());
}

}  // namespace
