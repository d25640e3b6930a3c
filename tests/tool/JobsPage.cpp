/*
 * Scans the page line by line, lets a table's first row choose the set its keys go to, and stores
 * each key with slots and indices reduced to "<>".
 */
#include "JobsPage.h"

#include <regex>
#include <sstream>

namespace ToolTest {

namespace {

std::string Trim(const std::string& text) {
    std::size_t first = text.find_first_not_of(' ');
    std::size_t last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

} // namespace

std::string JobsPage::Generic(const std::string& path) {
    static const std::regex placeholder("<[^>]*>");
    // Only a whole path segment matches, so "c1" keeps its digit. The lookahead leaves the
    // separator for the next match: "a.1.2" becomes "a.<>.<>".
    static const std::regex number("(^|\\.|\\[)[0-9]+(?=$|\\.|\\[|\\])");
    std::string generic = std::regex_replace(path, placeholder, "<>");
    return std::regex_replace(generic, number, "$1<>");
}

JobsPage::Listed JobsPage::ListedKeys(const std::string& page) {
    Listed keys;
    std::istringstream lines(page);
    std::string line;
    Keys* table = nullptr;
    bool inTable = false;
    while (std::getline(lines, line)) {
        if (line.empty() || line[0] != '|') {
            inTable = false;
            continue;
        }
        // Without a second '|', find gives npos and substr takes the rest of the line.
        std::string firstCell = Trim(line.substr(1, line.find('|', 1) - 1));
        if (!inTable) {
            inTable = true;
            table = firstCell == "Key"           ? &keys.job
                    : firstCell == "Request key" ? &keys.request
                    : firstCell == "Field"       ? &keys.result
                                                 : nullptr;
            continue;
        }
        // The dashed row under a heading has no backticks and is dropped here. The size test comes
        // first because front() needs a non-empty string.
        if (table == nullptr || firstCell.size() < 2 || firstCell.front() != '`' || firstCell.back() != '`') {
            continue;
        }
        table->insert(Generic(firstCell.substr(1, firstCell.size() - 2)));
    }
    return keys;
}

} // namespace ToolTest
