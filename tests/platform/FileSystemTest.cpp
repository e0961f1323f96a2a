// Existence tests, directory creation with missing parents and file removal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ios>

#include "platform/FileSystem.h"
#include "platform/OsErrors.h"
#include "tests/support/FaultyFileCalls.h"
#include "tests/support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

class FileSystemTest : public testing::Test {
protected:
    std::u16string Path(const fs::path& relative) const { return (folder.Path() / relative).u16string(); }
    void MakeFile(const fs::path& relative) const { std::ofstream(folder.Path() / relative) << "x"; }
    TestHost::ScratchFolder folder{"velomark-fs"};
};

TEST_F(FileSystemTest, ExistenceTellsFilesFromDirectories) {
    fs::create_directory(folder.Path() / "dir");
    MakeFile("file");
    EXPECT_TRUE(Platform::DirectoryExists(Path("dir")));
    EXPECT_FALSE(Platform::DirectoryExists(Path("file")));
    EXPECT_FALSE(Platform::DirectoryExists(Path("none")));
    EXPECT_TRUE(Platform::FileExists(Path("file")));
    EXPECT_FALSE(Platform::FileExists(Path("dir")));
    EXPECT_FALSE(Platform::FileExists(Path("none")));
    EXPECT_FALSE(Platform::FileExists(Path("file") + u"/below")) << "a file is no folder";
    EXPECT_FALSE(Platform::FileExists(Path("file") + std::u16string(1, u'\0')));

    std::ofstream(folder.Path() / "empty").close();
    EXPECT_TRUE(Platform::FileExists(Path("empty")));
    EXPECT_EQ(Platform::FileKind(Platform::ToNativePath(Path("empty"))), Platform::PathKind::EmptyFile);
    EXPECT_EQ(Platform::FileKind(Platform::ToNativePath(Path("file"))), Platform::PathKind::File);
    EXPECT_EQ(Platform::FileKind(Platform::ToNativePath(Path("dir"))), Platform::PathKind::Directory);
    EXPECT_EQ(Platform::FileKind(Platform::ToNativePath(Path("none"))), Platform::PathKind::Missing);
}

#if !defined(_WIN32)
TEST_F(FileSystemTest, ExistenceFollowsLinks) {
    fs::create_directory(folder.Path() / "dir");
    MakeFile("file");
    fs::create_directory_symlink(folder.Path() / "dir", folder.Path() / "to-dir");
    fs::create_symlink(folder.Path() / "file", folder.Path() / "to-file");
    fs::create_symlink(folder.Path() / "none", folder.Path() / "dangling");
    EXPECT_TRUE(Platform::DirectoryExists(Path("to-dir")));
    EXPECT_TRUE(Platform::FileExists(Path("to-file")));
    EXPECT_FALSE(Platform::FileExists(Path("dangling")));
}
#endif

TEST_F(FileSystemTest, AnExistenceTestTheSystemCannotAnswerRaisesRatherThanSayingMissing) {
    MakeFile("file");
    TestHost::ScopedFaultyFileCalls faulty;
    TestHost::ScopedFaultyFileCalls::faults().statError = Platform::OsError::AccessDenied;
    try {
        static_cast<void>(Platform::FileExists(Path("file")));  // only the raise is looked for
        ADD_FAILURE() << "no exception";
    } catch (const std::ios_base::failure& e) {
        EXPECT_EQ(e.code().value(), Platform::OsError::AccessDenied);
    }
    EXPECT_FALSE(Platform::DirectoryExists(folder.Path().u16string()));
}

TEST_F(FileSystemTest, ForceDirectoriesMakesEveryMissingParent) {
    const std::u16string deep = Path(fs::path("a") / "b" / "c") + u"/";
    EXPECT_TRUE(Platform::ForceDirectories(deep));
    EXPECT_TRUE(fs::is_directory(folder.Path() / "a" / "b" / "c"));

    MakeFile(fs::path("a") / "b" / "kept");
    EXPECT_TRUE(Platform::ForceDirectories(deep)) << "an existing folder is fine";
    EXPECT_TRUE(fs::exists(folder.Path() / "a" / "b" / "kept")) << "and is left as it was";

    MakeFile("file");
    EXPECT_FALSE(Platform::ForceDirectories(Path(fs::path("file") / "sub")));
    EXPECT_FALSE(Platform::ForceDirectories(u""));
}

TEST_F(FileSystemTest, RemoveFileRemovesAndReportsFailure) {
    MakeFile("file");
    EXPECT_EQ(Platform::RemoveFile(Path("file")), 0);
    EXPECT_FALSE(fs::exists(folder.Path() / "file"));
    EXPECT_EQ(Platform::RemoveFile(Path("file")), Platform::OsError::FileNotFound);
}

}  // namespace
