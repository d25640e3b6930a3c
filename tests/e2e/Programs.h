#pragma once

#include "ProgramCase.h"

#include <functional>
#include <string>
#include <vector>

namespace E2e {

// A program of the execution table: how to build it, and the threads whose inputs its folded
// runs take as immediates.
struct ProgramEntry {
    std::string Name;
    std::function<ProgramCase()> Build;
    std::vector<std::uint32_t> FoldThreads;
};

// Programs from the Maxwell fixture collection copied into tests/data/e2e.
std::vector<ProgramEntry> LibraryPrograms();
// Programs written here with the word builders, for instructions the collection does not cover.
std::vector<ProgramEntry> WrittenPrograms();

// FMUL and FFMA with FMZ, .SAT and FMNMX over edge values (FloatEdgePrograms.cpp).
ProgramCase FloatEdges();
// FSET with integer and float results over edge values (FloatEdgePrograms.cpp).
ProgramCase FloatSet();
// FADD and FMUL chains grouped both ways over values whose result depends on the grouping.
ProgramCase FloatGrouping();

// The words of the named buffer among `buffers`.
std::vector<std::uint32_t>& WordsOf(std::vector<StorageBuffer>& buffers, const std::string& name);

// The folder of the test data of these programs.
std::string DataFolder();

} // namespace E2e
