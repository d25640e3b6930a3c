// Writes the programs the tests translate as tool jobs (see JobExport.h):
//   morvane-test-jobs FOLDER
#include "JobExport.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: morvane-test-jobs FOLDER\n");
        return 2;
    }
    try {
        E2e::JobExport exporter(argv[1]);
        exporter.AddExecutionPrograms();
        exporter.AddRenderPrograms();
        exporter.AddFuzzInputs(MORVANE_FUZZ_INPUTS "/regressions", "regressions");
        exporter.AddFuzzInputs(MORVANE_FUZZ_INPUTS "/corpus", "corpus");
        const std::size_t jobs = exporter.Finish();
        std::printf("%zu jobs in %s\n", jobs, argv[1]);
        // Said, not hidden: these reach the library with host state of their own.
        for (const std::string& name : exporter.LeftOut()) {
            std::printf("left out, translated through the library: %s\n", name.c_str());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "morvane-test-jobs: %s\n", e.what());
        return 1;
    }
    return 0;
}
