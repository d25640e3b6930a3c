#include "launcher/Launcher.h"
#include "launcher/PosixPlatform.h"

// The launcher takes no arguments; whatever it is given is not passed on to the installer.
int main() {
    Launcher::PosixPlatform platform;
    return Launcher::Run(platform);
}
