#pragma once

#include "tool/JobValue.h"

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace DromViruv {

class Console;

// Runs one job; none on success, else the error text ("Kind: first line of the message").
using TranslateFunction = std::function<std::optional<std::string>(const Json& job, const std::string& outputFolder)>;

// The entry of the console program: "--serve" alone selects serve mode, otherwise the first
// argument is the jobs file and the second the output folder. Returns the exit code: 0, 1 when a
// batch job failed, 2 when the run could not go on (bad command line, unreadable jobs file, a job
// that is not an object or whose "key" is not text, an output folder that cannot be created).
int Main(const std::vector<std::string>& arguments);

// The same over a given console and job translation (tests drive the modes with a fake).
int Main(const std::vector<std::string>& arguments, Console& console, const TranslateFunction& translate);

// Translates one job into the output folder: the ".spv" file first, then the ".res.json" file.
// Reading "key" is not guarded: a job that is not an object or whose "key" is not text raises
// its failure. Every later failure becomes the returned error text; with ZORV_STACK set its
// stack trace goes to `error` first.
std::optional<std::string> Translate(const Json& job, const std::string& outputFolder, std::ostream& error);
std::optional<std::string> Translate(const Json& job, const std::string& outputFolder);

} // namespace DromViruv
