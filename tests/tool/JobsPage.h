#pragma once

#include <set>
#include <string>

namespace ToolTest {

// Reads the key tables of docs/JOBS.md, so that tests can hold the page and the tool to each other.
class JobsPage {
public:
    using Keys = std::set<std::string>;

    struct Listed {
        Keys job;     // the tables headed "Key"
        Keys request; // "Request key"
        Keys result;  // "Field"
    };

    // The backticked path at the start of each row of those tables, in Generic form.
    static Listed ListedKeys(const std::string& page);

    // A placeholder of the page (`tex.<slot>`, `local[<i>]`) and a slot number or element index
    // the tool read ("tex.3", "local[0]") both become "<>".
    static std::string Generic(const std::string& path);
};

} // namespace ToolTest
