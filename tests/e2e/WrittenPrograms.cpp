// Programs written with the word builders for what the fixture collection leaves out.
#include "Programs.h"

namespace E2e {

std::vector<ProgramEntry> WrittenPrograms() {
    return {};
}

} // namespace E2e
