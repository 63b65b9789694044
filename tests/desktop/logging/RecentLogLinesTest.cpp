/*
 * Checks that RecentLogLines gathers the last lines of a folder's log files, across file borders
 * and in the order they were written. Each test fills its own temporary folder through Write or
 * MakeUnreadable and compares the returned lines. The unreadable entries turn reading into
 * something a test can observe: a call that needs such a file throws, one that has enough lines
 * without it does not.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "desktop/logging/RecentLogLines.h"

namespace tavlin::testing {
namespace {

class RecentLogLinesTest : public ::testing::Test {
protected:
    void Write(const std::string& name, int lines, const std::string& tag, const std::string& start = "") {
        // Binary mode keeps the line ends and the bytes of start exactly as given on every
        // platform.
        std::ofstream out(folder / name, std::ios::binary);
        out << start;
        for (int i = 0; i < lines; ++i) {
            out << tag << " " << i << "\n";
        }
    }

    // A name whose reading fails with an I/O error, for every user including root.
    void MakeUnreadable(const std::string& name) { std::filesystem::create_symlink("/proc/self/mem", folder / name); }

    QTemporaryDir temp;
    // Built from temp, so it must stay declared after it: members are initialised in declaration
    // order.
    std::filesystem::path folder = temp.path().toStdString();
};

TEST_F(RecentLogLinesTest, TakesTheTailOfOlderFilesBeforeTheNewestInWrittenOrder) {
    Write("tavlin-20260228.log", 1000, "yesterday");
    Write("tavlin-20260301.log", 200, "today");
    Write("tavlin-20260301_001.log", 50, "today-more");
    const auto lines = RecentLogLines(folder, 400);
    ASSERT_EQ(lines.size(), 400u);
    EXPECT_EQ(lines.front(), "yesterday 850");
    EXPECT_EQ(lines[149], "yesterday 999");
    EXPECT_EQ(lines[150], "today 0");
    EXPECT_EQ(lines[349], "today 199");
    EXPECT_EQ(lines[350], "today-more 0");
    EXPECT_EQ(lines.back(), "today-more 49");
}

TEST_F(RecentLogLinesTest, StopsAtTheFirstFileItNoLongerNeeds) {
    Write("tavlin-20260301.log", 10, "today");
    // Older and unreadable: reading it would throw, so it must not be read.
    MakeUnreadable("tavlin-20260228.log");
    const auto lines = RecentLogLines(folder, 5);
    EXPECT_EQ(lines, (std::vector<std::string>{"today 5", "today 6", "today 7", "today 8", "today 9"}));
}

TEST_F(RecentLogLinesTest, ReadsOnlyLogFilesAndHandlesMarksAndLineEnds) {
    Write("tavlin-20260301.log", 2, "utf8", "\xEF\xBB\xBF");
    std::ofstream(folder / "tavlin-20260302.log", std::ios::binary) << "crlf 0\r\ncrlf 1\r\nno end";
    Write("other.log", 3, "other");
    Write("tavlin-20260303.txt", 3, "text");
    // The byte order mark and the carriage returns are gone, and the last line counts although no
    // line end closes it.
    EXPECT_EQ(RecentLogLines(folder, 100),
              (std::vector<std::string>{"utf8 0", "utf8 1", "crlf 0", "crlf 1", "no end"}));
}

TEST_F(RecentLogLinesTest, GivesNothingWithoutLogFilesAndAllWhenAskedForMore) {
    EXPECT_TRUE(RecentLogLines(folder / "missing", 400).empty());
    EXPECT_TRUE(RecentLogLines(folder, 400).empty());
    Write("tavlin-20260301.log", 3, "line");
    EXPECT_EQ(RecentLogLines(folder, 400).size(), 3u);
    EXPECT_TRUE(RecentLogLines(folder, 0).empty());
}

TEST_F(RecentLogLinesTest, AFileThatCannotBeReadFailsTheCall) {
    Write("tavlin-20260302.log", 3, "line");
    MakeUnreadable("tavlin-20260301.log");
    // The newer file alone holds the 3 lines asked for; asking for 10 reaches the unreadable one.
    EXPECT_NO_THROW(RecentLogLines(folder, 3));
    EXPECT_THROW(RecentLogLines(folder, 10), std::system_error);
}

}  // namespace
}  // namespace tavlin::testing
