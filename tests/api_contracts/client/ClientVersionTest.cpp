/*
 * Tests parsing a version of two to four numbers and the older-than comparison built on such
 * versions. Both are driven by tables, and each failure message carries the text of its row.
 */
#include "api_contracts/client/ClientVersion.h"

#include <gtest/gtest.h>

namespace tavlin {
namespace {

TEST(ClientVersionTest, ParsesTwoToFourNumbersAfterDroppingMetadataAndTags) {
    struct Case {
        const char* text;
        bool parses;
        int major, minor, build, revision;
    };
    // A number the text leaves out is reported as -1, so "1.2" gives 1, 2, -1, -1. The limit is
    // that of a 32-bit int: 2147483647 parses and one more fails. In rows that do not parse, the
    // numbers are mere fillers.
    const Case cases[] = {
        {"1.2", true, 1, 2, -1, -1},
        {"1.2.3", true, 1, 2, 3, -1},
        {"1.2.3.4", true, 1, 2, 3, 4},
        {"1.2.3-beta+7", true, 1, 2, 3, -1},
        {"1.2.3+build-5", true, 1, 2, 3, -1},
        {" 1.10 ", true, 1, 10, -1, -1},
        {"2147483647.0", true, 2147483647, 0, -1, -1},
        {"1", false, 0, 0, 0, 0},
        {"v1.2", false, 0, 0, 0, 0},
        {"1.2.3.4.5", false, 0, 0, 0, 0},
        {"1..2", false, 0, 0, 0, 0},
        {"1.2.", false, 0, 0, 0, 0},
        {"2147483648.0", false, 0, 0, 0, 0},
        {"1.x", false, 0, 0, 0, 0},
        {"-1.2", false, 0, 0, 0, 0},
        {"", false, 0, 0, 0, 0},
        {"   ", false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const auto version = ClientVersion::TryParse(c.text);
        ASSERT_EQ(version.has_value(), c.parses) << c.text;
        // Rows expected to fail end here, since there is no version to inspect.
        if (!version) continue;
        EXPECT_EQ(version->Major(), c.major) << c.text;
        EXPECT_EQ(version->Minor(), c.minor) << c.text;
        EXPECT_EQ(version->Build(), c.build) << c.text;
        EXPECT_EQ(version->Revision(), c.revision) << c.text;
    }
}

TEST(ClientVersionTest, IsOlderComparesNumberByNumberWithMissingNumbersLowest) {
    struct Case {
        const char* a;
        const char* b;
        bool older;
    };
    // Missing numbers rank below 0, so "1.2" is older than "1.2.0". Numbers are compared by value,
    // which puts 1.9 before 1.10. If either text does not parse, as with "v1.2" or "", the answer
    // is false.
    const Case cases[] = {
        {"1.2.3-beta+7", "1.2.4", true}, {"1.2.3", "1.2.3+build", false},
        {"v1.2", "9.9", false},          {"1", "2.0", false},
        {" 1.10 ", "1.9", false},        {"1.9", "1.10", true},
        {"1.2", "1.2.0", true},          {"1.2.0", "1.2.0.0", true},
        {"1.2.0", "1.2", false},         {"1.2.3", "1.2.3", false},
        {"0.9.9.9", "1.0", true},        {"1.4.2", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ClientVersion::IsOlder(c.a, c.b), c.older) << c.a << " vs " << c.b;
}

}  // namespace
}  // namespace tavlin
