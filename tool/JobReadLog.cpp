#include "tool/JobReadLog.h"

#include "Common/StringFormat.h"

namespace DromViruv {

namespace {

// The log that receives this thread's reads; null almost always.
thread_local JobReadLog* active = nullptr;

} // namespace

JobReadLog::JobReadLog() : outer_(active) {
    active = this;
}

JobReadLog::~JobReadLog() {
    active = outer_;
}

void JobReadLog::Member(const Json& object, std::string_view name, const Json* value) {
    if (active != nullptr) {
        active->Add(object, name, true, value);
    }
}

void JobReadLog::Element(const Json& array, std::size_t index, const Json& value) {
    if (active != nullptr) {
        active->Add(array, Common::StringFormat::UDec(index), false, &value);
    }
}

void JobReadLog::Add(const Json& container, std::string_view step, bool member, const Json* value) {
    // A value not reached through an earlier read is a whole job or request: its members are
    // paths of their own.
    auto place = places_.find(&container);
    std::string path = place != places_.end() ? place->second : std::string();
    if (!member) {
        path.push_back('[');
        path.append(step);
        path.push_back(']');
    } else {
        if (!path.empty()) {
            path.push_back('.');
        }
        path.append(step);
    }
    paths_.insert(path);
    if (value != nullptr) {
        places_[value] = std::move(path);
    }
}

} // namespace DromViruv
