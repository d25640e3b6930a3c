#include "tool/JobReadLog.h"

#include "tool/Accessor.h"

#include <gtest/gtest.h>

namespace {

using DromViruv::Accessor;
using DromViruv::JobReadLog;
using DromViruv::Json;
using Paths = std::set<std::string>;

// The accessor's own reads, placed by the values they go through: absent keys are reads too,
// nested members and array elements carry their parents' path.
TEST(JobReadLogTest, ReadsAreRecordedAsKeyPathsOnlyWhileALogLives) {
    Json job = Json::parse(R"({"code": "x", "local": [8, 2], "shared": null,
        "tex": {"3": {"type": "cube"}}, "attr": {"1": "sint"}})");
    Accessor accessor({}, job);
    accessor.QueryWorkgroupSize(0);
    Paths outer;
    {
        JobReadLog log;
        accessor.QueryWorkgroupSize(1);
        accessor.QueryWorkgroupSize(2);
        {
            JobReadLog inner;
            accessor.QueryComputeSharedMemorySize();
            EXPECT_EQ(inner.Paths(), (Paths{"shared"}));
        }
        accessor.QuerySamplerType(0x5A + 3 * 2, -1);
        accessor.QueryGraphicsState();
        outer = log.Paths();
    }
    accessor.QueryHostSubgroupSize();
    EXPECT_EQ(outer, (Paths{"local", "local[1]", "tex", "tex.3", "tex.3.type", "attr", "attr.1", "fout",
                            "early_fragment_tests", "alpha_test", "alpha_ref_bits"}));
}

} // namespace
