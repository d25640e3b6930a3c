/*
 * Exercises the Linux implementation of the launcher's platform against real files, locale
 * variables and child processes, then runs the built launcher itself. Paths go in with
 * backslashes, and shell scripts that report their folder and arguments take the interpreter's
 * place. The temporary folders have a blank in their path, which puts the quoting of command lines
 * to the test. A direct platform test waits for its child through the process id, while the
 * launcher program returns without waiting, so there the report is polled for.
 */
#include "launcher/PosixPlatform.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A fresh folder whose path holds a blank, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        // mkdtemp fills in the X's in place, so it needs the string's own writable buffer, and
        // only afterwards does the string hold the real name.
        std::string pattern = (fs::temp_directory_path() / "launcher-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        root_ = pattern;
        // Only this subfolder is handed out, but the root above it is what gets removed, so files
        // put beside it, such as stderr.txt, go too.
        path_ = root_ / "Ember Games";
        fs::create_directory(path_);
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    const fs::path& Path() const { return path_; }

private:
    fs::path root_;
    fs::path path_;
};

std::u16string ToLauncherPath(const fs::path& path) {
    std::u16string result = path.u16string();
    for (char16_t& c : result) {
        if (c == u'/') {
            c = u'\\';
        }
    }
    return result;
}

// A file that cannot be opened reads as an empty text.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A stand-in interpreter that writes its working folder and arguments, one a line, and
// publishes the file in one rename so a reader never sees it half-written.
void WriteRecordingScript(const fs::path& script, const fs::path& report) {
    fs::create_directories(script.parent_path());
    std::ofstream out(script);
    // $0 comes before the arguments, each in brackets so that blanks inside one show. The report
    // path stands in single quotes in the shell text and so must not hold one itself.
    out << "#!/bin/sh\n"
        << "{ pwd; for a in \"$0\" \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > '" << report.string() << ".tmp'\n"
        << "mv '" << report.string() << ".tmp' '" << report.string() << "'\n";
    // Closed before anyone runs it: buffered text must reach the file, and Linux can refuse to
    // execute a file still open for writing.
    out.close();
    fs::permissions(script, fs::perms::owner_all, fs::perm_options::add);
}

std::optional<std::string> WaitForFile(const fs::path& path) {
    // 1000 rounds of 10 ms give up after about ten seconds. Existence is enough to start reading
    // because the script renames a finished file into place.
    for (int i = 0; i < 1000; ++i) {
        if (fs::exists(path)) {
            return ReadFile(path);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

// Clears the locale variables for its lifetime and puts them back afterwards. saved_ runs parallel
// to Names, and an unset variable is kept apart from one set to an empty text, so each returns to
// its former state.
class ScopedEnvironment {
public:
    ScopedEnvironment() {
        for (const char* name : Names) {
            const char* value = std::getenv(name);
            saved_.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
            unsetenv(name);
        }
    }
    ~ScopedEnvironment() {
        for (std::size_t i = 0; i < saved_.size(); ++i) {
            if (saved_[i]) {
                setenv(Names[i], saved_[i]->c_str(), 1);
            } else {
                unsetenv(Names[i]);
            }
        }
    }
    static constexpr const char* Names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};

private:
    std::vector<std::optional<std::string>> saved_;
};

TEST(PosixPlatform, OwnPathUsesBackslashesAndIsCutToTheCapacity) {
    Launcher::PosixPlatform platform;
    std::u16string expected = ToLauncherPath(fs::read_symlink("/proc/self/exe"));
    std::vector<char16_t> buffer(expected.size() + 8, u'#');
    ASSERT_EQ(platform.GetModuleFileNameW(0, buffer.data(), static_cast<std::uint32_t>(buffer.size())),
              expected.size());
    EXPECT_EQ(std::u16string(buffer.data()), expected);

    // Capacity 5 leaves room for 4 characters and a terminator, and the result 5 equals the
    // capacity, the sign of a cut path. The sixth place lies beyond the capacity given and must
    // keep its mark.
    char16_t small[6] = {u'#', u'#', u'#', u'#', u'#', u'#'};
    EXPECT_EQ(platform.GetModuleFileNameW(0, small, 5), 5u);
    EXPECT_EQ(std::u16string(small), expected.substr(0, 4));
    EXPECT_EQ(small[5], u'#');

    EXPECT_EQ(platform.GetModuleFileNameW(0x1234, buffer.data(), 100), 0u) << "other modules are unknown";
    EXPECT_EQ(platform.GetModuleFileNameW(0, buffer.data(), 0), 0u);
}

TEST(PosixPlatform, FileAttributesTellFoldersFilesAndMissingNames) {
    TempFolder folder;
    std::ofstream(folder.Path() / "file.txt") << "x";
    Launcher::PosixPlatform platform;
    EXPECT_EQ(platform.GetFileAttributesW(ToLauncherPath(folder.Path()).c_str()), 0x10u);
    EXPECT_EQ(platform.GetFileAttributesW(ToLauncherPath(folder.Path() / "file.txt").c_str()), 0x80u);
    EXPECT_EQ(platform.GetFileAttributesW(ToLauncherPath(folder.Path() / "missing").c_str()),
              Launcher::INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(platform.GetFileAttributesW(u""), Launcher::INVALID_FILE_ATTRIBUTES);
    // 0xD800 is the first half of a surrogate pair and x cannot complete it, so the name has no
    // valid UTF-8 form and is expected to count as missing.
    const char16_t unpaired[] = {u'\\', 0xD800, u'x', 0};
    EXPECT_EQ(platform.GetFileAttributesW(unpaired), Launcher::INVALID_FILE_ATTRIBUTES);
}

TEST(PosixPlatform, LanguageComesFromTheLocaleVariables) {
    struct Case {
        const char* lcAll;
        const char* lang;
        std::uint16_t expected;
    };
    // LC_ALL beats LANG when it holds text, so ru_RU over en_US gives 0x0419, but an empty LC_ALL
    // is passed over and zh_CN gives 0x0804. The language must match as a whole: rus is not ru and
    // falls back to 0x0409, as do C and no setting at all.
    const Case cases[] = {
        {nullptr, "ru_RU.UTF-8", 0x0419}, {nullptr, "ru_UA", 0x0419},       {nullptr, "pt_BR.UTF-8", 0x0416},
        {nullptr, "pt_PT.UTF-8", 0x0816}, {nullptr, "zh_CN.UTF-8", 0x0804}, {nullptr, "zh_SG", 0x1004},
        {nullptr, "zh_TW.UTF-8", 0x0404}, {nullptr, "en_US.UTF-8", 0x0409}, {nullptr, "C", 0x0409},
        {nullptr, nullptr, 0x0409},       {"ru_RU.UTF-8", "en_US", 0x0419}, {"", "zh_CN", 0x0804},
        {nullptr, "rus", 0x0409},
    };
    ScopedEnvironment environment;
    Launcher::PosixPlatform platform;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.lcAll ? c.lcAll : "-") << " / " << (c.lang ? c.lang : "-"));
        // Both variables are set or cleared for each case, so nothing carries over. The platform
        // object stays the same, so it has to read them on each call.
        c.lcAll != nullptr ? setenv("LC_ALL", c.lcAll, 1) : unsetenv("LC_ALL");
        c.lang != nullptr ? setenv("LANG", c.lang, 1) : unsetenv("LANG");
        EXPECT_EQ(platform.GetUserDefaultUILanguage(), c.expected);
    }
}

TEST(PosixPlatform, StartsTheProgramWithTheArgumentsOfItsCommandLineInTheGivenFolder) {
    struct Case {
        std::u16string arguments;
        std::string expected;
    };
    // Backslashes are special only in front of a quote: a\\b keeps both, c\"d gives c"d, and in
    // e\\"f g" the two become one while the quote opens a stretch where the blank does not split.
    // A doubled quote inside quotes yields one, so "x""y" arrives as x"y. With no arguments the
    // report ends after the script path.
    const Case cases[] = {
        {u" -m installer.gui", "[-m]\n[installer.gui]\n"},
        {u"  \"a b\"\tc", "[a b]\n[c]\n"},
        {u" a\\\\b \"c\\\"d\" e\\\\\"f g\"", "[a\\\\b]\n[c\"d]\n[e\\f g]\n"},
        {u" \"x\"\"y\"", "[x\"y]\n"},
        {u"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.expected));
        TempFolder folder;
        fs::path script = folder.Path() / "python" / "pythonw.exe";
        fs::path report = folder.Path() / "report.txt";
        WriteRecordingScript(script, report);
        std::u16string application = ToLauncherPath(script);
        std::u16string commandLine = u"\"" + application + u"\"" + c.arguments;
        std::u16string directory = ToLauncherPath(folder.Path());

        Launcher::PosixPlatform platform;
        Launcher::StartupInfo startupInfo{};
        startupInfo.size = sizeof(startupInfo);
        Launcher::ProcessInformation information{};
        ASSERT_TRUE(platform.CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, false, 0,
                                            nullptr, directory.c_str(), &startupInfo, &information));
        int status = 0;
        // Waiting for the child also ensures that the report is complete, so it can be read
        // without polling.
        ASSERT_EQ(waitpid(static_cast<pid_t>(information.processId), &status, 0),
                  static_cast<pid_t>(information.processId));
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(platform.CloseHandle(information.thread));
        EXPECT_TRUE(platform.CloseHandle(information.process));
        EXPECT_EQ(ReadFile(report), folder.Path().string() + "\n[" + script.string() + "]\n" + c.expected);
    }
}

TEST(PosixPlatform, StartFailsForMissingProgramsAndFolders) {
    TempFolder folder;
    fs::path script = folder.Path() / "python" / "pythonw.exe";
    WriteRecordingScript(script, folder.Path() / "report.txt");
    std::u16string application = ToLauncherPath(script);
    std::u16string missing = ToLauncherPath(folder.Path() / "python" / "missing.exe");
    std::u16string directory = ToLauncherPath(folder.Path());
    std::u16string missingDirectory = ToLauncherPath(folder.Path() / "gone");
    std::u16string commandLine = u"\"x\" -m installer.gui";

    Launcher::PosixPlatform platform;
    Launcher::StartupInfo startupInfo{};
    startupInfo.size = sizeof(startupInfo);
    Launcher::ProcessInformation information{};
    EXPECT_FALSE(platform.CreateProcessW(missing.c_str(), commandLine.data(), nullptr, nullptr, false, 0, nullptr,
                                         directory.c_str(), &startupInfo, &information));
    EXPECT_FALSE(platform.CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, false, 0, nullptr,
                                         missingDirectory.c_str(), &startupInfo, &information));
    // An empty folder is refused here, although Run does pass one when its own path has no
    // backslash.
    EXPECT_FALSE(platform.CreateProcessW(application.c_str(), commandLine.data(), nullptr, nullptr, false, 0, nullptr,
                                         u"", &startupInfo, &information));
    EXPECT_FALSE(fs::exists(folder.Path() / "report.txt"));
}

struct RunResult {
    int exitCode;
    std::string standardError;
};

// Runs a copy of the built launcher that lies in the given folder, with only LANG set.
RunResult RunLauncherCopy(const fs::path& folder, const std::string& lang) {
    // The launcher looks for python beside its own file, so it has to be copied into the folder
    // under test.
    fs::path program = folder / "Ember Loom-Setup";
    fs::copy_file(LAUNCHER_EXE, program, fs::copy_options::overwrite_existing);
    fs::path errors = folder.parent_path() / "stderr.txt";

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // argv and envp point into these strings, which must stay alive and unchanged until
    // posix_spawn returns.
    std::string programText = program.string();
    std::string extra = "--not-passed-on";
    std::string langSetting = "LANG=" + lang;
    char* argv[] = {programText.data(), extra.data(), nullptr};
    char* envp[] = {langSetting.data(), nullptr};
    pid_t pid = 0;
    int error = posix_spawn(&pid, programText.c_str(), &actions, nullptr, argv, envp);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        return {-1, "could not start the launcher"};
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A launcher ended by a signal has no exit code and gives -1, so it cannot pass for 0 or 1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(errors)};
}

TEST(LauncherProgram, WithoutPythonFolderExplainsInTheUsersLanguageAndExitsWithOne) {
    struct Case {
        const char* lang;
        const char* caption;
        const char* message;
    };
    const Case cases[] = {
        {"C", "Ember Loom Setup",
         "The setup files are incomplete: the python folder next to Ember Loom-Setup.exe is missing. Unpack the whole "
         "archive again and start Ember Loom-Setup.exe from the unpacked folder."},
        {"ru_RU.UTF-8", "Установка Ember Loom",
         "Файлы установки неполные: рядом с Ember Loom-Setup.exe нет папки python. Распакуйте архив целиком заново и "
         "запустите Ember Loom-Setup.exe из распакованной папки."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lang);
        TempFolder folder;
        RunResult result = RunLauncherCopy(folder.Path(), c.lang);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.standardError, std::string(c.caption) + "\n" + c.message + "\n");
    }
}

TEST(LauncherProgram, StartsTheInstallerInItsFolderWithoutItsOwnArguments) {
    TempFolder folder;
    fs::path script = folder.Path() / "python" / "pythonw.exe";
    fs::path report = folder.Path().parent_path() / "report.txt";
    WriteRecordingScript(script, report);
    RunResult result = RunLauncherCopy(folder.Path(), "C");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.standardError, "");
    // The launcher does not wait, so the installer may still be running.
    std::optional<std::string> seen = WaitForFile(report);
    ASSERT_TRUE(seen.has_value());
    // Comparing the whole report also shows that --not-passed-on, given to the launcher, did not
    // reach the script.
    EXPECT_EQ(*seen, folder.Path().string() + "\n[" + script.string() + "]\n[-m]\n[installer.gui]\n");
}

} // namespace
