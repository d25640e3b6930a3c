/*
 * Tests reading, writing, combining and decoding against the real file system, with failures
 * compared as "Kind: message" text. The later tests pin down how a write works: the bytes go to a
 * temporary file with an unpredictable name, which is then moved over the target, so a failed
 * write leaves the old content in place. Temporary files left by runs that were cut short are
 * removed by the first write into a folder. One test changes a resource limit and a signal handler
 * of the whole process and must restore both before it makes its checks.
 */
#include "tool/FileSystem.h"

#include "Common/Exception.h"
#include "ToolTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using DromViruv::FileSystem;
using ToolTest::TempFolder;

// "Kind: message" of the failure that the call raises, or "" when it succeeds.
template <typename F> std::string Failure(F&& f) {
    // Only Common::Exception is turned into text; an exception of another type passes through to
    // the test framework.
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
    // The length 5 keeps the leading NUL, and the CR LF at the end would reveal any conversion of
    // line ends.
    std::string bytes("\x00\x01\xFF\r\n", 5);
    FileSystem::WriteAllBytes(path, bytes);
    auto read = FileSystem::ReadAllBytes(path);
    EXPECT_EQ(std::string(read.begin(), read.end()), bytes);
    // A second write replaces the file whole and leaves no temporary file behind.
    FileSystem::WriteAllBytes(path, "x");
    EXPECT_EQ(ToolTest::ReadFile(path), "x");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp.Path()), std::filesystem::directory_iterator()),
              1);
    // Writing nothing is valid too and must leave an empty file, not the earlier content.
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
    // The kind depends on what is missing: a missing file in an existing folder is a
    // FileNotFoundException, a missing folder is a DirectoryNotFoundException, for reading and
    // writing alike.
    std::string inMissingFolder = temp / "nope/a.bin";
    EXPECT_EQ(Failure([&] { FileSystem::ReadAllBytes(inMissingFolder); }),
              "DirectoryNotFoundException: Could not find a part of the path '" + inMissingFolder + "'.");
    EXPECT_EQ(Failure([&] { FileSystem::WriteAllBytes(inMissingFolder, "x"); }),
              "DirectoryNotFoundException: Could not find a part of the path '" + inMissingFolder + "'.");
    // A folder in place of a file is reported as denied access, in both directions.
    EXPECT_EQ(Failure([&] { FileSystem::ReadAllBytes(temp.Path()); }),
              "UnauthorizedAccessException: Access to the path '" + temp.Path() + "' is denied.");
    EXPECT_EQ(Failure([&] { FileSystem::WriteAllBytes(temp.Path(), "x"); }),
              "UnauthorizedAccessException: Access to the path '" + temp.Path() + "' is denied.");
    EXPECT_EQ(Failure([&] { FileSystem::ReadAllBytes(""); }), "ArgumentException: The path is empty.");
    // The system's calls end a path at the NUL and would act on "a" instead. The last check of
    // this test makes sure that no such file was created.
    std::string withNul = temp / std::string("a\0b", 3);
    EXPECT_EQ(Failure([&] { FileSystem::WriteAllBytes(withNul, "x"); }),
              "ArgumentException: The path contains a NUL character after '" + (temp / "a") + "'.");
    EXPECT_FALSE(std::filesystem::exists(temp / "a"));
}

TEST(FileSystemTest, CreatesFoldersWithTheirParents) {
    TempFolder temp;
    std::string deep = temp / "a/b/c";
    FileSystem::CreateDirectory(deep);
    // Creating a folder that already exists, with or without a trailing slash, is no error.
    FileSystem::CreateDirectory(deep);
    FileSystem::CreateDirectory(deep + "/");
    EXPECT_TRUE(std::filesystem::is_directory(deep));
    ToolTest::WriteFile(temp / "file", "x");
    // The message names both the wanted path and the file that stands in its way, which here is
    // the parent.
    EXPECT_EQ(Failure([&] { FileSystem::CreateDirectory(temp / "file/sub"); }),
              "IOException: Cannot create '" + (temp / "file/sub") + "' because a file named '" + (temp / "file") +
                  "' already exists.");
}

TEST(FileSystemTest, CombinesFolderAndName) {
    EXPECT_EQ(FileSystem::Combine("out", "a.spv"), "out/a.spv");
    // A slash is added only where the folder does not already end in one. An empty folder adds
    // none, so the name stays relative, and an absolute name replaces the folder altogether.
    EXPECT_EQ(FileSystem::Combine("out/", "a.spv"), "out/a.spv");
    EXPECT_EQ(FileSystem::Combine("out", "sub/a.spv"), "out/sub/a.spv");
    EXPECT_EQ(FileSystem::Combine("out", "/abs/a.spv"), "/abs/a.spv");
    EXPECT_EQ(FileSystem::Combine("", ".spv"), ".spv");
    EXPECT_EQ(Failure([] { FileSystem::Combine("out", std::string("a\0.spv", 6)); }),
              "ArgumentException: The path contains a NUL character after 'a'.");
}

TEST(FileSystemTest, TextHonoursTheByteOrderMark) {
    using namespace std::string_literals;
    // The s suffix takes the length from the literal, so the zero bytes in the texts below are
    // kept.
    EXPECT_EQ(FileSystem::DecodeText("\xEF\xBB\xBF[1]"s), "[1]");
    // Without a mark the bytes are taken as UTF-8 and pass through unchanged.
    EXPECT_EQ(FileSystem::DecodeText("[\xC3\xA9]"s), "[\xC3\xA9]");
    EXPECT_EQ(FileSystem::DecodeText("\xFF\xFE[\0\xE9\0]\0"s), "[\xC3\xA9]");
    // D83D and DE00 form a surrogate pair: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which takes
    // the four bytes F0 9F 98 80 in UTF-8.
    EXPECT_EQ(FileSystem::DecodeText("\xFE\xFF\0[\xD8\x3D\xDE\x00\0]"s), "[\xF0\x9F\x98\x80]");
    // The UTF-32 mark FF FE 00 00 begins with the UTF-16 mark FF FE, so the longer one has to be
    // tried first; otherwise this text would decode as UTF-16 with NUL characters in it.
    EXPECT_EQ(FileSystem::DecodeText("\xFF\xFE\0\0[\0\0\0"s), "[");
    EXPECT_EQ(FileSystem::DecodeText("\0\0\xFE\xFF\0\0\0]"s), "]");
    // An unpaired surrogate or a dangling byte cannot be carried; it becomes U+FFFD.
    EXPECT_EQ(FileSystem::DecodeText("\xFF\xFE\x00\xD8[\0x"s), "\xEF\xBF\xBD[\xEF\xBF\xBD");
}

TEST(FileSystemTest, FifoWithoutWriterReadsAsEmptyInsteadOfBlocking) {
    TempFolder temp;
    std::string fifo = temp / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading normally waits for a writer. If that happened here, the test
    // would hang rather than fail.
    EXPECT_TRUE(FileSystem::ReadAllBytes(fifo).empty());
}

// Directory iteration has no fixed order, so the names are sorted to let a test compare the whole
// list.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(FileSystemTest, CodeFilesMustBeRegularAndAtMost16MiB) {
    TempFolder temp;
    std::string fifo = temp / "pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string largest = temp / "largest.bin";
    std::string tooLarge = temp / "too-large.bin";
    ToolTest::WriteFile(largest, "");
    ToolTest::WriteFile(tooLarge, "");
    // truncate lengthens the empty files without writing data: one to 16 << 20 = 16777216 bytes,
    // the largest size allowed, the other to one byte more.
    ASSERT_EQ(::truncate(largest.c_str(), 16 << 20), 0);
    ASSERT_EQ(::truncate(tooLarge.c_str(), (16 << 20) + 1), 0);
    using Source = FileSystem::Source;
    EXPECT_EQ(FileSystem::ReadAllBytes(largest, Source::CodeFile).size(), std::size_t{16} << 20);
    // /dev/zero never ends, so it has to be refused by its type before any reading starts. A
    // folder keeps the general message for denied access.
    const struct {
        std::string path;
        std::string failure;
    } cases[] = {
        {"/dev/zero", "IOException: The code file '/dev/zero' is not a regular file."},
        {"/dev/null", "IOException: The code file '/dev/null' is not a regular file."},
        {fifo, "IOException: The code file '" + fifo + "' is not a regular file."},
        {temp.Path(), "UnauthorizedAccessException: Access to the path '" + temp.Path() + "' is denied."},
        {tooLarge, "IOException: The code file '" + tooLarge + "' is larger than 16 MiB, more than any shader."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Failure([&] { FileSystem::ReadAllBytes(c.path, Source::CodeFile); }), c.failure) << c.path;
    }
    // Other files (a jobs file may come through a pipe) keep the general rules.
    EXPECT_TRUE(FileSystem::ReadAllBytes("/dev/null").empty());
    // The size limit belongs to code files alone; read without that source, the same file comes
    // back whole.
    EXPECT_EQ(FileSystem::ReadAllBytes(tooLarge).size(), (std::size_t{16} << 20) + 1);
}

#ifdef MORVANE_EXE
TEST(FileSystemTest, ServeModeRefusesStandardInputAsCodeAndAnswersTheNextRequest) {
    TempFolder temp;
    ToolTest::WriteFile(temp / "in.txt", "{\"job\": {\"key\": \"a\", \"code\": \"/dev/stdin\"}, \"out\": \"o\"}\n"
                                         "{\"job\": {\"key\": \"b\", \"code\": \"/dev/zero\"}, \"out\": \"o\"}\n"
                                         "{}\n");
    // Through a pipe, as a client feeds the tool: a regular file as standard input would be a
    // regular file as code too.
    std::string command = "cd '" + temp.Path() + "' && cat in.txt | '" MORVANE_EXE "' --serve > out.txt 2> err.txt";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Reading standard input as code would swallow the requests still waiting there. The answers
    // to the second and third show that they were not lost.
    EXPECT_EQ(ToolTest::ReadFile(temp / "out.txt"),
              "fail a IOException: The code file '/dev/stdin' is not a regular file.\r\n"
              "fail b IOException: The code file '/dev/zero' is not a regular file.\r\n"
              "fail ? JsonException: The request has no \"job\".\r\n");
}
#endif

TEST(FileSystemTest, TemporaryFilesHaveUnpredictableNamesAndNeverFollowLinks) {
    TempFolder temp;
    std::string victim = temp / "victim";
    ToolTest::WriteFile(victim, "precious");
    std::filesystem::create_directory(temp / "out");
    std::string target = temp / "out/a.spv";
    // Links at the names a predictable scheme would use: the target's name with a suffix.
    for (const std::string& suffix :
         {std::string(".tmp"), ".tmp" + std::to_string(::getpid()), std::string("~"), std::string(".new")}) {
        std::filesystem::create_symlink(victim, target + suffix);
    }
    FileSystem::WriteAllBytes(target, "module");
    // The second write meets a target that already exists, the first one does not.
    FileSystem::WriteAllBytes(target, "module2");
    EXPECT_EQ(ToolTest::ReadFile(victim), "precious");
    EXPECT_EQ(ToolTest::ReadFile(target), "module2");
    EXPECT_EQ(Entries(temp / "out"), (std::vector<std::string>{"a.spv", "a.spv.new", "a.spv.tmp",
                                                               "a.spv.tmp" + std::to_string(::getpid()), "a.spv~"}));
    // symlink_status does not follow links, so this checks the target itself and not what a link
    // might point to.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(target)));
    // A link at the target's own name is replaced, not written through.
    std::string linked = temp / "out/b.spv";
    std::filesystem::create_symlink(victim, linked);
    FileSystem::WriteAllBytes(linked, "module");
    EXPECT_EQ(ToolTest::ReadFile(victim), "precious");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(linked)));

    // A temporary name is exactly ".morvane-", 16 lower-case hex digits and ".tmp". Upper-case
    // digits, 15 or 17 digits, a missing dot or a trailing character rule a name out, which
    // matters because leftovers are deleted by this pattern.
    const struct {
        std::string name;
        bool own;
    } names[] = {{".morvane-0123456789abcdef.tmp", true},   {".morvane-0123456789ABCDEF.tmp", false},
                 {".morvane-0123456789abcde.tmp", false},   {"morvane-0123456789abcdef.tmp", false},
                 {".morvane-0123456789abcdef.tmp~", false}, {".morvane-0123456789abcdefa.tmp", false}};
    for (const auto& n : names) {
        EXPECT_EQ(FileSystem::IsTemporaryName(n.name), n.own) << n.name;
    }
}

TEST(FileSystemTest, FailedWritesLeaveNoTemporaryFile) {
    TempFolder temp;
    std::string folder = temp / "out";
    std::filesystem::create_directory(folder);
    FileSystem::WriteAllBytes(folder + "/old.spv", "old");
    // A name the folder cannot hold fails at the move into place.
    std::string longName = folder + "/" + std::string(300, 'k') + ".spv";
    EXPECT_EQ(Failure([&] { FileSystem::WriteAllBytes(longName, "x"); }),
              "IOException: The path '" + longName + "' is too long.");
    // A write that runs out of room fails while the bytes go out.
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write returns an error instead.
    auto handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // Only the soft limit is lowered, so the process may raise it again afterwards.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // 8192 bytes against a limit of 4096 fail partway. The result is only stored here and checked
    // once the limit and the handler are back, so that nothing else the process writes meets the
    // limit.
    std::string failure = Failure([&] { FileSystem::WriteAllBytes(folder + "/old.spv", std::string(8192, 'n')); });
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, handler);
    EXPECT_EQ(failure.rfind("IOException: Could not write '" + folder + "/old.spv': ", 0), 0u) << failure;
    // The bytes went to a temporary file, so the target still has its old content.
    EXPECT_EQ(ToolTest::ReadFile(folder + "/old.spv"), "old");
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"old.spv"});
}

TEST(FileSystemTest, TheFirstWriteIntoAFolderRemovesLeftoverTemporariesOnly) {
    TempFolder temp;
    std::string folder = temp / "out";
    std::filesystem::create_directory(folder);
    ToolTest::WriteFile(temp / "victim", "precious");
    // Names with 16 hex digits fit the pattern of temporary files; ".morvane-other.tmp" does not
    // and has to stay. The files are set up with the test helper because the clean-up comes with
    // the first write through FileSystem.
    ToolTest::WriteFile(folder + "/.morvane-00000000000000aa.tmp", "left by a killed run");
    ToolTest::WriteFile(folder + "/.morvane-00000000000000bb.tmp", "in flight in another run");
    ToolTest::WriteFile(folder + "/.morvane-other.tmp", "not ours");
    // The name fits the pattern but is a link; it must be neither removed nor followed to the file
    // behind it.
    std::filesystem::create_symlink(temp / "victim", folder + "/.morvane-00000000000000cc.tmp");
    int inFlight = ::open((folder + "/.morvane-00000000000000bb.tmp").c_str(), O_RDONLY);
    ASSERT_GE(inFlight, 0);
    // The lock marks the file as in use by a writer. flock ties a lock to the open file
    // description, so it also holds against a second open in the same process, which lets this
    // test play the other run.
    ASSERT_EQ(::flock(inFlight, LOCK_EX), 0);
    FileSystem::WriteAllBytes(folder + "/a.spv", "module");
    ::close(inFlight);
    // Of the three names that fit, only the unlocked regular file ending in aa is gone.
    EXPECT_EQ(Entries(folder),
              (std::vector<std::string>{".morvane-00000000000000bb.tmp", ".morvane-00000000000000cc.tmp",
                                        ".morvane-other.tmp", "a.spv"}));
    EXPECT_EQ(ToolTest::ReadFile(temp / "victim"), "precious");
}

} // namespace
