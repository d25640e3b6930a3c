#pragma once

namespace Launcher {

class Platform;

// The whole launcher: starts the installer's Python interpreter from the "python" folder beside
// the program and returns at once, or shows one error box saying that folder is missing.
// Returns the process exit code: 0 when the interpreter was started, 1 after the error box.
int Run(Platform& platform);

} // namespace Launcher
