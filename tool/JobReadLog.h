#pragma once

#include "tool/JobValue.h"

#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

namespace DromViruv {

// Records, while it lives, every member and element of a job or serve request that the tool
// reads on this thread, as key paths: "tex.3.type" (member "type" of member "3" of member "tex"),
// "local[0]", "job.code". docs/JOBS.md promises to list every key the tool reads, and its test
// holds the page to what a log of real translations saw. Without a live log a read costs one
// thread-local load, so the hook stays in every build.
class JobReadLog {
public:
    // Starts recording on this thread; an enclosing log sees nothing until this one ends.
    JobReadLog();
    ~JobReadLog();
    JobReadLog(const JobReadLog&) = delete;
    JobReadLog& operator=(const JobReadLog&) = delete;

    // The paths read so far, sorted. A nested read is placed by the address of the value it
    // reads from, so every value read must stay alive as long as the log.
    const std::set<std::string>& Paths() const { return paths_; }

    // `name` was looked up in `object`; `value` is what was found, null when nothing was.
    static void Member(const Json& object, std::string_view name, const Json* value);
    // Element `index` of `array` was read.
    static void Element(const Json& array, std::size_t index, const Json& value);

private:
    void Add(const Json& container, std::string_view step, bool member, const Json* value);

    JobReadLog* outer_;
    std::unordered_map<const Json*, std::string> places_; // lookups only
    std::set<std::string> paths_;
};

} // namespace DromViruv
