/*
 * Drives Launcher::Run through a fake platform that answers from settable fields and logs what it
 * is asked, so no process starts and no window opens. A test arranges the fake, calls Run, then
 * compares the exit code with the recorded calls, starts, closed handles and boxes. The success
 * tests pin exact arguments, one table walks through the failing steps, and another checks the
 * error box text for different language ids. The last test turns to the real formatter in
 * Platform, which the fake also relies on.
 */
#include "launcher/Launcher.h"
#include "launcher/Platform.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using Launcher::Handle;

constexpr Handle ProcessHandle = 0x111;
constexpr Handle ThreadHandle = 0x222;

// Answers like the system would and records every question the launcher asks.
class FakePlatform : public Launcher::Platform {
public:
    std::u16string ownPath = u"D:\\Games\\X\\Setup.exe";
    std::optional<std::uint32_t> moduleResult; // returned in place of the real length when set
    std::set<std::u16string> existing{u"D:\\Games\\X\\python\\pythonw.exe"};
    bool startSucceeds = true;
    int failingFormat = -1; // index of the formatting call that reports "does not fit"
    std::uint16_t language = 0x0409;

    struct Start {
        std::u16string application;
        std::u16string commandLine;
        bool securityGiven;
        bool inheritHandles;
        std::uint32_t creationFlags;
        bool environmentGiven;
        std::u16string currentDirectory;
        unsigned char startupInfo[sizeof(Launcher::StartupInfo)];
    };
    struct Box {
        Handle owner;
        std::u16string text;
        std::u16string caption;
        std::uint32_t type;
    };

    std::vector<std::string> calls;
    // Starts at a value the launcher is not expected to pass, so a recorded 0 proves the call was
    // made with 0.
    Handle moduleAsked = 1;
    std::uint32_t capacityGiven = 0;
    std::vector<std::size_t> formatCapacities;
    std::vector<std::u16string> attributeQueries;
    std::vector<Start> starts;
    std::vector<Handle> closed;
    std::vector<Box> boxes;

    std::uint32_t GetModuleFileNameW(Handle module, char16_t* buffer, std::uint32_t capacity) override {
        calls.push_back("GetModuleFileNameW");
        moduleAsked = module;
        capacityGiven = capacity;
        // An empty optional is not equal to 0, so only a result set to 0 leaves here, with the
        // buffer unwritten.
        if (moduleResult == 0u) {
            return 0;
        }
        // One place is kept for the terminator, so capacity must be at least 1. With 520, a path
        // of 603 characters is cut to 519.
        std::size_t copied = std::min<std::size_t>(ownPath.size(), capacity - 1);
        ownPath.copy(buffer, copied);
        buffer[copied] = u'\0';
        // The path is already in the buffer, so a forced length of 600 comes with readable text
        // and only a check of the returned length can catch it.
        if (moduleResult) {
            return *moduleResult;
        }
        // A cut path reports the full capacity, an uncut one its length without the terminator:
        // for 520 places, 519 characters give 519 and 520 or more give 520.
        return ownPath.size() >= capacity ? capacity : static_cast<std::uint32_t>(ownPath.size());
    }

    std::uint32_t GetFileAttributesW(const char16_t* fileName) override {
        calls.push_back("GetFileAttributesW");
        attributeQueries.push_back(fileName);
        return existing.count(fileName) != 0 ? 0x80u : Launcher::INVALID_FILE_ATTRIBUTES;
    }

    bool CreateProcessW(const char16_t* applicationName, char16_t* commandLine,
                        const Launcher::SecurityAttributes* processAttributes,
                        const Launcher::SecurityAttributes* threadAttributes, bool inheritHandles,
                        std::uint32_t creationFlags, void* environment, const char16_t* currentDirectory,
                        Launcher::StartupInfo* startupInfo, Launcher::ProcessInformation* processInformation) override {
        calls.push_back("CreateProcessW");
        // The texts are copied so they can be checked after Run has returned. A null folder is
        // recorded as a visible marker, which keeps it apart from an empty one.
        Start start{applicationName,
                    commandLine,
                    processAttributes != nullptr || threadAttributes != nullptr,
                    inheritHandles,
                    creationFlags,
                    environment != nullptr,
                    currentDirectory != nullptr ? currentDirectory : u"<null>",
                    {}};
        std::memcpy(start.startupInfo, startupInfo, sizeof(start.startupInfo));
        starts.push_back(start);
        // The start is recorded before this exit, so a refused start still counts as an attempt;
        // the process information stays as the caller passed it.
        if (!startSucceeds) {
            return false;
        }
        processInformation->process = ProcessHandle;
        processInformation->thread = ThreadHandle;
        processInformation->processId = 4242;
        processInformation->threadId = 4243;
        return true;
    }

    bool CloseHandle(Handle handle) override {
        calls.push_back("CloseHandle");
        closed.push_back(handle);
        return true;
    }

    std::uint16_t GetUserDefaultUILanguage() override {
        calls.push_back("GetUserDefaultUILanguage");
        return language;
    }

    int MessageBoxW(Handle owner, const char16_t* text, const char16_t* caption, std::uint32_t type) override {
        calls.push_back("MessageBoxW");
        boxes.push_back({owner, text, caption, type});
        return 1;
    }

    int FormatW(char16_t* buffer, std::size_t capacity, const char16_t* format, const char16_t* argument) override {
        calls.push_back("FormatW");
        formatCapacities.push_back(capacity);
        // The list already includes the current call, so its size less 1 is a zero-based index: 1
        // fails the second call, the one for the command line, and -1 matches none.
        if (static_cast<int>(formatCapacities.size()) - 1 == failingFormat) {
            buffer[0] = u'\0';
            return -1;
        }
        // The qualified name reaches the base class's formatter; a plain FormatW would dispatch
        // back here without end.
        return Platform::FormatW(buffer, capacity, format, argument);
    }
};

const char16_t* const EnglishCaption = u"Ember Loom Setup";
const char16_t* const EnglishMessage =
    u"The setup files are incomplete: the python folder next to Ember Loom-Setup.exe is missing. Unpack the whole "
    u"archive again and start Ember Loom-Setup.exe from the unpacked folder.";

TEST(Launcher, StartsTheInterpreterBesideItselfAndReturnsWithoutWaiting) {
    FakePlatform platform;
    EXPECT_EQ(Launcher::Run(platform), 0);

    // The order counts as well as the set: the interpreter is looked up before its command line is
    // built, and after the two closes nothing more is asked of the system.
    EXPECT_EQ(platform.calls, (std::vector<std::string>{"GetModuleFileNameW", "FormatW", "GetFileAttributesW",
                                                        "FormatW", "CreateProcessW", "CloseHandle", "CloseHandle"}));
    EXPECT_EQ(platform.moduleAsked, 0u);
    EXPECT_EQ(platform.capacityGiven, 520u);
    // The longest interpreter path, 519 characters, grows by two quotes and 17 characters of
    // arguments to 538, which fits in 584 with its terminator. That is why the table below has to
    // force the command line failure.
    EXPECT_EQ(platform.formatCapacities, (std::vector<std::size_t>{520, 584}));
    EXPECT_EQ(platform.attributeQueries, (std::vector<std::u16string>{u"D:\\Games\\X\\python\\pythonw.exe"}));

    ASSERT_EQ(platform.starts.size(), 1u);
    const FakePlatform::Start& start = platform.starts[0];
    EXPECT_EQ(start.application, u"D:\\Games\\X\\python\\pythonw.exe");
    EXPECT_EQ(start.commandLine, u"\"D:\\Games\\X\\python\\pythonw.exe\" -m installer.gui");
    EXPECT_EQ(start.currentDirectory, u"D:\\Games\\X");
    EXPECT_FALSE(start.securityGiven);
    EXPECT_FALSE(start.inheritHandles);
    EXPECT_EQ(start.creationFlags, 0u);
    EXPECT_FALSE(start.environmentGiven);
    // The size is read back from the first four bytes; the loop then demands zero in all bytes
    // behind it, padding included.
    std::uint32_t size;
    std::memcpy(&size, start.startupInfo, sizeof(size));
    EXPECT_EQ(size, 104u);
    for (std::size_t i = sizeof(size); i < sizeof(start.startupInfo); ++i) {
        ASSERT_EQ(start.startupInfo[i], 0) << "byte " << i;
    }

    EXPECT_EQ(platform.closed, (std::vector<Handle>{ThreadHandle, ProcessHandle}));
    EXPECT_TRUE(platform.boxes.empty());
}

TEST(Launcher, PathWithoutBackslashLooksForTheInterpreterUnderAnEmptyFolder) {
    FakePlatform platform;
    // With no backslash to cut at, the folder is empty and the interpreter path starts with a
    // backslash. The current folder must then be passed as an empty text, not as null.
    platform.ownPath = u"Setup.exe";
    platform.existing = {u"\\python\\pythonw.exe"};
    EXPECT_EQ(Launcher::Run(platform), 0);
    ASSERT_EQ(platform.starts.size(), 1u);
    EXPECT_EQ(platform.starts[0].commandLine, u"\"\\python\\pythonw.exe\" -m installer.gui");
    EXPECT_EQ(platform.starts[0].currentDirectory, u"");
}

// Every failing step ends in the same English box and exit code 1, and nothing is closed.
TEST(Launcher, EveryFailingStepShowsTheMissingPythonBox) {
    // A folder of 500 characters gives an interpreter path of 519, the most that fits in 520.
    const std::u16string longFolder = u"C:\\" + std::u16string(497, u'a');
    // The arrange functions are captureless lambdas turned into plain function pointers, so the
    // long folder has to come in as a parameter. reachesStart is also true when CreateProcessW is
    // the step that fails.
    struct Case {
        const char* name;
        void (*arrange)(FakePlatform&, const std::u16string& longFolder);
        int exitCode;
        bool reachesStart;
    };
    const Case cases[] = {
        {"own path unknown", [](FakePlatform& p, const std::u16string&) { p.moduleResult = 0; }, 1, false},
        {"own path cut at 520",
         [](FakePlatform& p, const std::u16string&) { p.ownPath = u"C:\\" + std::u16string(600, u'a'); }, 1, false},
        {"own path of 519 is read",
         [](FakePlatform& p, const std::u16string& folder) {
             // 500 characters plus 19 for the backslash and file name make 519, the longest own
             // path the fake reports uncut for 520 places.
             p.ownPath = folder + u"\\EmberLoomSetup.exe";
             p.existing = {folder + u"\\python\\pythonw.exe"};
         },
         0, true},
        {"length beyond the buffer", [](FakePlatform& p, const std::u16string&) { p.moduleResult = 600; }, 1, false},
        {"interpreter missing", [](FakePlatform& p, const std::u16string&) { p.existing.clear(); }, 1, false},
        {"interpreter path of 519 fits",
         [](FakePlatform& p, const std::u16string& folder) {
             // The own path is only 510 long here, so the interpreter path alone is at the limit.
             p.ownPath = folder + u"\\Setup.exe";
             p.existing = {folder + u"\\python\\pythonw.exe"};
         },
         0, true},
        {"interpreter path of 520 does not fit",
         [](FakePlatform& p, const std::u16string& folder) {
             // One more character makes the interpreter path 520, which needs 521 places with its
             // terminator. The file is listed as existing, so the failure must come from the
             // formatting and not from the lookup.
             p.ownPath = folder + u"b\\Setup.exe";
             p.existing = {folder + u"b\\python\\pythonw.exe"};
         },
         1, false},
        {"command line does not fit", [](FakePlatform& p, const std::u16string&) { p.failingFormat = 1; }, 1, false},
        {"start fails", [](FakePlatform& p, const std::u16string&) { p.startSucceeds = false; }, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform platform;
        c.arrange(platform, longFolder);
        EXPECT_EQ(Launcher::Run(platform), c.exitCode);
        EXPECT_EQ(platform.starts.size(), c.reachesStart ? 1u : 0u);
        if (c.exitCode == 0) {
            EXPECT_TRUE(platform.boxes.empty());
            continue;
        }
        EXPECT_TRUE(platform.closed.empty());
        ASSERT_EQ(platform.boxes.size(), 1u);
        EXPECT_EQ(platform.boxes[0].owner, 0u);
        EXPECT_EQ(platform.boxes[0].type, 0x10u);
        EXPECT_EQ(platform.boxes[0].caption, EnglishCaption);
        EXPECT_EQ(platform.boxes[0].text, EnglishMessage);
        EXPECT_EQ(platform.calls.back(), "MessageBoxW");
    }
}

TEST(Launcher, ErrorBoxSpeaksTheUserInterfaceLanguage) {
    const std::u16string russianCaption = u"Установка Ember Loom";
    const std::u16string russianMessage =
        u"Файлы установки неполные: рядом с Ember Loom-Setup.exe нет папки python. Распакуйте архив целиком заново и "
        u"запустите Ember Loom-Setup.exe из распакованной папки.";
    const std::u16string portugueseCaption = u"Instalação do Ember Loom";
    const std::u16string portugueseMessage =
        u"Os arquivos de instalação estão incompletos: a pasta python ao lado do Ember Loom-Setup.exe não existe. "
        u"Extraia o arquivo compactado inteiro de novo e abra o Ember Loom-Setup.exe a partir da pasta extraída.";
    const std::u16string chineseCaption = u"Ember Loom 安装程序";
    const std::u16string chineseMessage =
        u"安装文件不完整：Ember Loom-Setup.exe 旁边缺少 python "
        u"文件夹。请重新解压整个压缩包，然后从解压出的文件夹中启动 Ember Loom-Setup.exe。";
    struct Case {
        std::uint16_t language;
        const std::u16string* caption;
        const std::u16string* message;
    };
    const std::u16string englishCaption = EnglishCaption;
    const std::u16string englishMessage = EnglishMessage;
    // A language id holds the primary language in its low ten bits and the region above them.
    // 0x0419, 0x0819 and 0xFC19 share primary 0x19 and all get Russian, while for Portuguese and
    // Chinese the region decides: 0x0416, 0x0804 and 0x1004 are translated, the others fall back
    // to English. 0x0459 has primary 0x59, whose low five bits are 0x19, so too narrow a mask
    // would give Russian.
    const Case cases[] = {
        {0x0419, &russianCaption, &russianMessage}, {0x0819, &russianCaption, &russianMessage},
        {0xFC19, &russianCaption, &russianMessage}, {0x0416, &portugueseCaption, &portugueseMessage},
        {0x0816, &englishCaption, &englishMessage}, {0x0016, &englishCaption, &englishMessage},
        {0x0804, &chineseCaption, &chineseMessage}, {0x1004, &chineseCaption, &chineseMessage},
        {0x0404, &englishCaption, &englishMessage}, {0x0C04, &englishCaption, &englishMessage},
        {0x0409, &englishCaption, &englishMessage}, {0x0000, &englishCaption, &englishMessage},
        {0x0459, &englishCaption, &englishMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "language 0x" << std::hex << c.language);
        FakePlatform platform;
        platform.existing.clear();
        platform.language = c.language;
        EXPECT_EQ(Launcher::Run(platform), 1);
        ASSERT_EQ(platform.boxes.size(), 1u);
        EXPECT_EQ(platform.boxes[0].caption, *c.caption);
        EXPECT_EQ(platform.boxes[0].text, *c.message);
        EXPECT_EQ(platform.boxes[0].type, Launcher::MB_ICONERROR);
    }
}

TEST(PlatformFormat, ReportsTextsThatDoNotFit) {
    struct Case {
        const char16_t* format;
        const char16_t* argument;
        std::size_t capacity;
        int result;
        std::u16string text;
    };
    // The capacity counts the terminator: ab\python has 9 characters and fits in 10, while one
    // letter more needs 11 and gives -1 with an empty text. The last four cases are refused for
    // their form: another conversion, a second %ls, a null argument and a lone percent sign at the
    // end.
    const Case cases[] = {
        {u"%ls\\python", u"ab", 10, 9, u"ab\\python"},
        {u"%ls\\python", u"abc", 10, -1, u""},
        {u"\"%ls\" -m", u"x", 8, 6, u"\"x\" -m"},
        {u"100%% %ls", u"x", 7, 6, u"100% x"},
        {u"%ls", u"", 1, 0, u""},
        {u"%d", u"x", 10, -1, u""},
        {u"%ls%ls", u"x", 10, -1, u""},
        {u"%ls", nullptr, 10, -1, u""},
        {u"%", u"x", 10, -1, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        FakePlatform platform;
        // The 16 marks must outnumber the largest capacity, here 10, so that the place just past
        // the capacity exists and can show an overrun.
        std::u16string buffer(16, u'#');
        EXPECT_EQ(platform.Platform::FormatW(buffer.data(), c.capacity, c.format, c.argument), c.result);
        EXPECT_EQ(std::u16string(buffer.c_str()), c.text);
        EXPECT_EQ(buffer[c.capacity], u'#') << "wrote past the capacity";
    }
    FakePlatform platform;
    char16_t untouched = u'#';
    // With capacity 0 there is no room even for a terminator, so the call must fail without
    // touching the buffer.
    EXPECT_LT(platform.Platform::FormatW(&untouched, 0, u"x", nullptr), 0);
    EXPECT_EQ(untouched, u'#');
}

} // namespace
