#include "tool/FileSystem.h"

#include "Common/Exception.h"
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

using DromViruv::FileSystem;
using ToolTest::TempFolder;

// "Kind: message" of the failure that the call raises, or "" when it succeeds.
template <typename F> std::string Failure(F&& f) {
    try {
        f();
    } catch (const Common::Exception& e) {
        return e.Kind() + ": " + e.Message();
    }
    return "";
}

TEST(FileSystemTest, ReadsAndWritesWholeFiles) {
    TempFolder temp;
    std::string path = temp / "a.bin";
    std::string bytes("\x00\x01\xFF\r\n", 5);
    FileSystem::WriteAllBytes(path, bytes);
    auto read = FileSystem::ReadAllBytes(path);
    EXPECT_EQ(std::string(read.begin(), read.end()), bytes);
    // A second write replaces the file whole and leaves no temporary file behind.
    FileSystem::WriteAllBytes(path, "x");
    EXPECT_EQ(ToolTest::ReadFile(path), "x");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.Path()), std::filesystem::directory_iterator()),
              1);
    FileSystem::WriteAllBytes(path, "");
    EXPECT_TRUE(FileSystem::ReadAllBytes(path).empty());
}

TEST(FileSystemTest, FailuresNameTheKindAndThePath) {
    TempFolder temp;
    std::string missing = temp / "missing.bin";
    EXPECT_EQ(Failure([&] { FileSystem::ReadAllBytes(missing); }),
              "FileNotFoundException: Could not find file '" + missing + "'.");
    EXPECT_EQ(Failure([&] { FileSystem::ReadAllBytes("x-not-there.bin"); }),
              "FileNotFoundException: Could not find file 'x-not-there.bin'.");
    std::string inMissingFolder = temp / "nope/a.bin";
    EXPECT_EQ(Failure([&] { FileSystem::ReadAllBytes(inMissingFolder); }),
              "DirectoryNotFoundException: Could not find a part of the path '" + inMissingFolder + "'.");
    EXPECT_EQ(Failure([&] { FileSystem::WriteAllBytes(inMissingFolder, "x"); }),
              "DirectoryNotFoundException: Could not find a part of the path '" + inMissingFolder + "'.");
    EXPECT_EQ(Failure([&] { FileSystem::ReadAllBytes(temp.Path()); }),
              "UnauthorizedAccessException: Access to the path '" + temp.Path() + "' is denied.");
    EXPECT_EQ(Failure([&] { FileSystem::WriteAllBytes(temp.Path(), "x"); }),
              "UnauthorizedAccessException: Access to the path '" + temp.Path() + "' is denied.");
    EXPECT_EQ(Failure([&] { FileSystem::ReadAllBytes(""); }), "ArgumentException: The path is empty.");
    std::string withNul = temp / std::string("a\0b", 3);
    EXPECT_EQ(Failure([&] { FileSystem::WriteAllBytes(withNul, "x"); }),
              "ArgumentException: The path contains a NUL character after '" + (temp / "a") + "'.");
    EXPECT_FALSE(std::filesystem::exists(temp / "a"));
}

TEST(FileSystemTest, CreatesFoldersWithTheirParents) {
    TempFolder temp;
    std::string deep = temp / "a/b/c";
    FileSystem::CreateDirectory(deep);
    FileSystem::CreateDirectory(deep);
    FileSystem::CreateDirectory(deep + "/");
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    ToolTest::WriteFile(temp / "file", "x");
    EXPECT_EQ(Failure([&] { FileSystem::CreateDirectory(temp / "file/sub"); }),
              "IOException: Cannot create '" + (temp / "file/sub") + "' because a file named '" + (temp / "file") +
                  "' already exists.");
}

TEST(FileSystemTest, CombinesFolderAndName) {
    EXPECT_EQ(FileSystem::Combine("out", "a.spv"), "out/a.spv");
    EXPECT_EQ(FileSystem::Combine("out/", "a.spv"), "out/a.spv");
    EXPECT_EQ(FileSystem::Combine("out", "sub/a.spv"), "out/sub/a.spv");
    EXPECT_EQ(FileSystem::Combine("out", "/abs/a.spv"), "/abs/a.spv");
    EXPECT_EQ(FileSystem::Combine("", ".spv"), ".spv");
    EXPECT_EQ(Failure([] { FileSystem::Combine("out", std::string("a\0.spv", 6)); }),
              "ArgumentException: The path contains a NUL character after 'a'.");
}

TEST(FileSystemTest, TextHonoursTheByteOrderMark) {
    using namespace std::string_literals;
    EXPECT_EQ(FileSystem::DecodeText("\xEF\xBB\xBF[1]"s), "[1]");
    EXPECT_EQ(FileSystem::DecodeText("[\xC3\xA9]"s), "[\xC3\xA9]");
    EXPECT_EQ(FileSystem::DecodeText("\xFF\xFE[\0\xE9\0]\0"s), "[\xC3\xA9]");
    EXPECT_EQ(FileSystem::DecodeText("\xFE\xFF\0[\xD8\x3D\xDE\x00\0]"s), "[\xF0\x9F\x98\x80]");
    EXPECT_EQ(FileSystem::DecodeText("\xFF\xFE\0\0[\0\0\0"s), "[");
    EXPECT_EQ(FileSystem::DecodeText("\0\0\xFE\xFF\0\0\0]"s), "]");
    // An unpaired surrogate or a dangling byte cannot be carried; it becomes U+FFFD.
    EXPECT_EQ(FileSystem::DecodeText("\xFF\xFE\x00\xD8[\0x"s), "\xEF\xBF\xBD[\xEF\xBF\xBD");
}

TEST(FileSystemTest, FifoWithoutWriterReadsAsEmptyInsteadOfBlocking) {
    TempFolder temp;
    std::string fifo = temp / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_TRUE(FileSystem::ReadAllBytes(fifo).empty());
}

} // namespace
