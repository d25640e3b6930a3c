/*
 * Checks how the JobValue readers treat one member of a job: none for an absent or null key, the
 * value when kind and range fit, and otherwise an exception. Most failing cases go through
 * Failure, which turns the exception into text, so they compare the whole message, key name
 * included.
 */
#include "tool/JobValue.h"

#include "Common/Exception.h"

#include <gtest/gtest.h>

namespace {

using DromViruv::JobValue;
using DromViruv::Json;

// An empty result means f returned normally. Only Common::Exception is caught; another exception
// type escapes and fails the test.
template <typename F> std::string Failure(F&& f) {
    try {
        f();
    } catch (const Common::Exception& e) {
        return e.Kind() + ": " + e.Message();
    }
    return "";
}

TEST(JobValueTest, AbsentAndNullReadAsNone) {
    Json job = Json::parse(R"({"a": null})");
    EXPECT_FALSE(JobValue::String(job, "a"));
    EXPECT_FALSE(JobValue::String(job, "b"));
    EXPECT_FALSE(JobValue::Int32(job, "a"));
    EXPECT_FALSE(JobValue::Boolean(job, "b"));
    // An array has no members to look up, and this too reads as none instead of throwing.
    EXPECT_FALSE(JobValue::String(Json::array(), "a"));
}

TEST(JobValueTest, IntegersMustBeWholeAndInRange) {
    // 8.0 and 1e3 are written as floating point but have whole values, so they are accepted.
    // 2147483648 is one above INT32_MAX, and 18446744073709551616 is 2^64, one more than 64
    // unsigned bits hold.
    Json job = Json::parse(R"({"i": -2147483648, "u": 4294967295, "w": 8.0, "e": 1e3,
        "f": 3.7, "big": 2147483648, "neg": -1, "huge": 18446744073709551616, "s": "8", "b": true})");
    EXPECT_EQ(JobValue::Int32(job, "i"), INT32_MIN);
    EXPECT_EQ(JobValue::UInt32(job, "u"), 4294967295u);
    EXPECT_EQ(JobValue::Int32(job, "w"), 8);
    EXPECT_EQ(JobValue::Int32(job, "e"), 1000);
    EXPECT_EQ(Failure([&] { JobValue::Int32(job, "f"); }),
              "JsonException: \"f\" must be a whole number from -2147483648 to 2147483647; 3.7 is not.");
    EXPECT_EQ(Failure([&] { JobValue::Int32(job, "big"); }),
              "JsonException: \"big\" must be a whole number from -2147483648 to 2147483647; 2147483648 is not.");
    EXPECT_EQ(Failure([&] { JobValue::UInt32(job, "neg"); }),
              "JsonException: \"neg\" must be a whole number from 0 to 4294967295; -1 is not.");
    // Only the fact of a failure is checked here, not its wording.
    EXPECT_NE(Failure([&] { JobValue::Int32(job, "huge"); }), "");
    EXPECT_EQ(Failure([&] { JobValue::Int32(job, "s"); }), "JsonException: \"s\" must be a number, not a string.");
    EXPECT_EQ(Failure([&] { JobValue::Int32(job, "b"); }), "JsonException: \"b\" must be a number, not a boolean.");
}

TEST(JobValueTest, StringsAndBooleansMustHaveTheirKind) {
    Json job = Json::parse(R"({"s": "x", "n": 5, "t": true, "o": {}, "a": []})");
    EXPECT_EQ(JobValue::String(job, "s"), "x");
    EXPECT_EQ(Failure([&] { JobValue::String(job, "n"); }), "JsonException: \"n\" must be a string, not a number.");
    EXPECT_EQ(Failure([&] { JobValue::String(job, "o"); }), "JsonException: \"o\" must be a string, not an object.");
    EXPECT_EQ(JobValue::Boolean(job, "t"), true);
    EXPECT_EQ(Failure([&] { JobValue::Boolean(job, "a"); }),
              "JsonException: \"a\" must be true or false, not an array.");
    EXPECT_TRUE(JobValue::IsTrue(job, "t"));
    // Unlike Boolean, IsTrue gives false for a number or a string and does not throw.
    EXPECT_FALSE(JobValue::IsTrue(job, "n"));
    EXPECT_FALSE(JobValue::IsTrue(job, "s"));
    EXPECT_FALSE(JobValue::IsTrue(job, "missing"));
}

} // namespace
