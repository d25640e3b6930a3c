#include "launcher/Launcher.h"

// The launcher takes no arguments; whatever it is given is not passed on to the installer.
#ifdef _WIN32
#include "launcher/WindowsPlatform.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    Launcher::WindowsPlatform platform;
    return Launcher::Run(platform);
}
#else
#include "launcher/PosixPlatform.h"

int main() {
    Launcher::PosixPlatform platform;
    return Launcher::Run(platform);
}
#endif
