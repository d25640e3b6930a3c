/*
 * Finds the running program's own folder, builds the path of python\pythonw.exe below it and
 * starts that interpreter with the installer module. All system access goes through the Platform
 * passed to Run, so the same logic works on whatever implementation it gets. The steps depend on
 * each other in order: own path, folder, interpreter path, existence check, command line, process
 * start. The first one that fails ends the attempt, and Run then shows the same error box
 * whichever step it was.
 */
#include "launcher/Launcher.h"

#include "launcher/Platform.h"

#include <array>
#include <cstdint>

namespace Launcher {

namespace {

constexpr std::uint32_t PathCapacity = 520;
// Large enough for the longest interpreter path: 519 characters, two quotes and 17 characters of
// arguments make 538, plus the terminator.
constexpr std::uint32_t CommandLineCapacity = 584;

struct ErrorText {
    const char16_t* caption;
    const char16_t* message;
};

constexpr ErrorText Russian{u"Установка Ember Loom",
                            u"Файлы установки неполные: рядом с Ember Loom-Setup.exe нет папки python. Распакуйте "
                            u"архив целиком заново и запустите Ember Loom-Setup.exe из распакованной папки."};
constexpr ErrorText PortugueseBrazil{
    u"Instalação do Ember Loom",
    u"Os arquivos de instalação estão incompletos: a pasta python ao lado do Ember Loom-Setup.exe não existe. Extraia "
    u"o arquivo compactado inteiro de novo e abra o Ember Loom-Setup.exe a partir da pasta extraída."};
constexpr ErrorText ChineseSimplified{
    u"Ember Loom 安装程序", u"安装文件不完整：Ember Loom-Setup.exe 旁边缺少 python "
                            u"文件夹。请重新解压整个压缩包，然后从解压出的文件夹中启动 Ember Loom-Setup.exe。"};
constexpr ErrorText English{
    u"Ember Loom Setup", u"The setup files are incomplete: the python folder next to Ember Loom-Setup.exe is missing. "
                         u"Unpack the whole archive again and start Ember Loom-Setup.exe from the unpacked folder."};

// Russian wins for every region; the other languages only for the regions the texts were
// written for, so Portuguese of Portugal and traditional Chinese read English.
const ErrorText& ChooseErrorText(std::uint16_t languageId) {
    // The low 10 bits hold the primary language, so both 0x0419 and 0x0819 reduce to 0x19 and
    // match. The comparisons below use the full id because there the region matters.
    if ((languageId & 0x3FFu) == 0x19u) {
        return Russian;
    }
    if (languageId == 0x0416u) {
        return PortugueseBrazil;
    }
    if (languageId == 0x0804u || languageId == 0x1004u) {
        return ChineseSimplified;
    }
    return English;
}

int ShowMissingPythonBox(Platform& platform) {
    const ErrorText& text = ChooseErrorText(platform.GetUserDefaultUILanguage());
    platform.MessageBoxW(0, text.message, text.caption, MB_ICONERROR);
    return 1;
}

bool StartInstaller(Platform& platform) {
    // The own path is cut to the own folder in place.
    std::array<char16_t, PathCapacity> ownFolder{};
    std::array<char16_t, PathCapacity> interpreterPath{};
    std::array<char16_t, CommandLineCapacity> commandLine{};

    std::uint32_t length = platform.GetModuleFileNameW(0, ownFolder.data(), PathCapacity);
    // PathCapacity itself means the path was cut; anything larger is nonsense from the system.
    if (length == 0 || length >= PathCapacity) {
        return false;
    }
    ownFolder[length] = u'\0';

    // The search runs backwards to the last backslash: "C:\Ember\Setup.exe" gives cut 8 and leaves
    // "C:\Ember". The separator is dropped because the format below adds its own.
    std::uint32_t cut = 0;
    for (std::uint32_t i = length; i > 0; --i) {
        if (ownFolder[i - 1] == u'\\') {
            cut = i - 1;
            break;
        }
    }
    ownFolder[cut] = u'\0';

    if (platform.FormatW(interpreterPath.data(), interpreterPath.size(), u"%ls\\python\\pythonw.exe",
                         ownFolder.data()) < 0) {
        return false;
    }
    if (platform.GetFileAttributesW(interpreterPath.data()) == INVALID_FILE_ATTRIBUTES) {
        return false;
    }
    // The quotes keep a path with blanks together as one argument when the command line is split.
    if (platform.FormatW(commandLine.data(), commandLine.size(), u"\"%ls\" -m installer.gui", interpreterPath.data()) <
        0) {
        return false;
    }

    StartupInfo startupInfo{};
    // The size has to be set before the call; PosixPlatform, for one, refuses a record whose size
    // differs.
    startupInfo.size = sizeof(StartupInfo);
    ProcessInformation processInformation{};
    if (!platform.CreateProcessW(interpreterPath.data(), commandLine.data(), nullptr, nullptr, false, 0, nullptr,
                                 ownFolder.data(), &startupInfo, &processInformation)) {
        return false;
    }
    // The installer runs on its own; the launcher neither waits for it nor keeps its handles.
    platform.CloseHandle(processInformation.thread);
    platform.CloseHandle(processInformation.process);
    return true;
}

} // namespace

int Run(Platform& platform) {
    if (!StartInstaller(platform)) {
        return ShowMissingPythonBox(platform);
    }
    return 0;
}

} // namespace Launcher
