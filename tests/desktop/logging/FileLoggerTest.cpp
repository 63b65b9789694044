/*
 * Runs a file logger in a temporary folder under a clock set by hand and reads the files back to
 * check line format, daily and size rolling, retention, file rights and the hand-over to a crash
 * sink. Each test sets the clock, logs through a Logger wrapped around the shared FileLogger, then
 * looks at the folder. Files are read while the logger is still alive, so an entry has to be in
 * its file by the time the log call returns.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "desktop/logging/FileLogger.h"
#include "tavlin_testing/CapturedLog.h"

namespace tavlin::testing {
namespace {

using namespace std::chrono;

// A hand-set clock: the tests move the calendar (ctest runs them in Europe/Berlin).
struct TestClock {
    // Shared, so that a later Set is seen by every function already handed to a logger.
    std::shared_ptr<system_clock::time_point> now = std::make_shared<system_clock::time_point>();
    std::function<system_clock::time_point()> Function() const {
        // Captures a copy of the pointer, so the function stays valid even if it outlives the
        // clock.
        return [now = now] { return *now; };
    }
    void Set(int year, int month, int day, int hour = 12, int minute = 0, int second = 0, int millisecond = 0) {
        std::tm local{};
        // std::tm counts years from 1900 and months from 0, so March 2026 is stored as 126 and 2.
        local.tm_year = year - 1900;
        local.tm_mon = month - 1;
        local.tm_mday = day;
        local.tm_hour = hour;
        local.tm_min = minute;
        local.tm_sec = second;
        // A negative value lets mktime work out whether summer time applies on that date. A fixed
        // 0 would put summer times an hour off.
        local.tm_isdst = -1;
        *now = system_clock::from_time_t(std::mktime(&local)) + milliseconds(millisecond);
    }
};

// A file that cannot be opened reads as an empty string, so a missing log shows up as a failed
// comparison.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> Names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory order is unspecified, so the names are sorted before they are compared with a
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

class FileLoggerTest : public ::testing::Test {
protected:
    // Without an argument the logger gets a null crash sink and writes to the files alone.
    std::shared_ptr<FileLogger> MakeLogger(std::shared_ptr<ILogSink> crashSink = nullptr) {
        FileLoggerOptions options;
        options.Folder = folder;
        options.Clock = clock.Function();
        options.CrashSink = std::move(crashSink);
        return FileLogger::Create(std::move(options));
    }

    // Must stay above the folder, whose initialiser reads its path. Members are initialised in the
    // order they are declared.
    QTemporaryDir temp;
    // Not created here, so the logger has to make the folder itself.
    std::filesystem::path folder = std::filesystem::path(temp.path().toStdString()) / "logs";
    TestClock clock;
};

TEST_F(FileLoggerTest, WritesTheEntryTemplateWithLevelCodesAndDropsDebug) {
    auto logger = MakeLogger();
    const Logger log(logger, "CandleHubService");
    clock.Set(2026, 3, 1, 14, 5, 9, 120);
    log.Information("CandleHubService: Subscribed to {Key}", "BTC-USDT|1h");
    log.Debug("per-candle {N}", 1);
    log.Log(LogLevel::Verbose, nullptr, "trace {N}", 2);
    log.Warning("retry {Attempt}", 2);
    log.Error(std::runtime_error("refused"), "Error {OperationName}", "GetTickers");
    clock.Set(2026, 3, 1, 23, 59, 59, 999);
    log.Critical(std::logic_error("bad state"), "Unhandled exception — the app is closing");

    // The category is not part of the line: the name in the first entry comes from its message
    // text. An exception adds a line of its own with type and message, and the debug and verbose
    // entries leave no trace.
    EXPECT_EQ(ReadFile(folder / "tavlin-20260301.log"),
              "2026-03-01 14:05:09.120 +01:00 [INF] CandleHubService: Subscribed to BTC-USDT|1h\n"
              "2026-03-01 14:05:09.120 +01:00 [WRN] retry 2\n"
              "2026-03-01 14:05:09.120 +01:00 [ERR] Error GetTickers\n"
              "std::runtime_error: refused\n"
              "2026-03-01 23:59:59.999 +01:00 [FTL] Unhandled exception — the app is closing\n"
              "std::logic_error: bad state\n");
}

TEST_F(FileLoggerTest, WritesTheSummerTimeOffsetOfEachEntry) {
    auto logger = MakeLogger();
    const Logger log(logger, "Any");
    // Summer time in Berlin begins at 02:00 on 29 March 2026.
    clock.Set(2026, 3, 29, 1, 59, 59, 500);
    log.Information("before");
    clock.Set(2026, 3, 29, 3, 0, 0, 0);
    log.Information("after");
    // The two entries are half a second apart, though their wall clocks differ by more than an
    // hour. The offset must therefore be worked out for each entry and not once per logger.
    EXPECT_EQ(ReadFile(folder / "tavlin-20260329.log"),
              "2026-03-29 01:59:59.500 +01:00 [INF] before\n"
              "2026-03-29 03:00:00.000 +02:00 [INF] after\n");
}

TEST_F(FileLoggerTest, StartsAFileForEachLocalDay) {
    auto logger = MakeLogger();
    const Logger log(logger, "Any");
    clock.Set(2026, 3, 1, 23, 59, 59);
    log.Information("first day");
    clock.Set(2026, 3, 2, 0, 0, 1);
    log.Information("second day");
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"tavlin-20260301.log", "tavlin-20260302.log"}));
    EXPECT_NE(ReadFile(folder / "tavlin-20260302.log").find("second day"), std::string::npos);
}

TEST_F(FileLoggerTest, RollsWithinTheDayAtTheSizeLimit) {
    auto logger = MakeLogger();
    const Logger log(logger, "Any");
    clock.Set(2026, 3, 1);
    const std::string chunk(64 * 1024, 'x');
    // Each entry is the 64 KiB text plus its 37-byte prefix and the line break.
    const std::uint64_t entry = chunk.size() + 37 + 1;
    // 10485760 / 65574 rounds down to 159, so the loop writes 160 entries and the last one must
    // open the second file.
    const std::uint64_t perFile = 10'485'760 / entry;
    for (std::uint64_t i = 0; i < perFile + 1; ++i) {
        log.Information("{Chunk}", chunk);
    }
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"tavlin-20260301.log", "tavlin-20260301_001.log"}));
    EXPECT_EQ(std::filesystem::file_size(folder / "tavlin-20260301.log"), perFile * entry);
    EXPECT_LE(std::filesystem::file_size(folder / "tavlin-20260301.log"), 10'485'760u);
    EXPECT_EQ(std::filesystem::file_size(folder / "tavlin-20260301_001.log"), entry);

    // A later run on the same day goes on in the newest file of the day.
    logger.reset();
    auto again = MakeLogger();
    Logger(again, "Any").Information("after a restart");
    EXPECT_NE(ReadFile(folder / "tavlin-20260301_001.log").find("after a restart"), std::string::npos);
}

TEST_F(FileLoggerTest, KeepsTheSevenNewestFilesAndLeavesOtherFilesAlone) {
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "notes.txt") << "mine";
    std::ofstream(folder / "tavlin-old.log") << "not ours";
    auto logger = MakeLogger();
    const Logger log(logger, "Any");
    for (int day = 1; day <= 8; ++day) {
        clock.Set(2026, 3, day);
        log.Information("day {Day}", day);
    }
    // Eight dated files are written and seven stay, so the one of 1 March is gone. The two other
    // names neither count towards the seven nor get deleted, although one shares the prefix and
    // ending.
    EXPECT_EQ(Names(folder),
              (std::vector<std::string>{"notes.txt", "tavlin-20260302.log", "tavlin-20260303.log",
                                        "tavlin-20260304.log", "tavlin-20260305.log", "tavlin-20260306.log",
                                        "tavlin-20260307.log", "tavlin-20260308.log", "tavlin-old.log"}));
}

TEST_F(FileLoggerTest, TwoWritersShareTheFilesAndRollAtTheSamePoint) {
    FileLoggerOptions options;
    options.Folder = folder;
    options.Clock = clock.Function();
    // Small enough to force a roll: entries are 52 or 53 bytes long, so 19 of them fill 997 bytes
    // and the twentieth no longer fits.
    options.FileSizeLimit = 1000;
    auto first = FileLogger::Create(options);
    auto second = FileLogger::Create(options);
    clock.Set(2026, 3, 1);
    for (int i = 0; i < 30; ++i) {
        // The writers take turns on the same file, so each has to allow for what the other has
        // added. Counting only its own bytes would let a file grow past the limit.
        Logger(i % 2 == 0 ? first : second, "Any").Information("entry {Index} from {Writer}", i, i % 2);
    }
    const auto names = Names(folder);
    ASSERT_GE(names.size(), 2u);
    std::string all;
    // A dot sorts before an underscore, so the unnumbered file comes first and the joined text
    // keeps the order of writing.
    for (const auto& name : names) {
        const std::string text = ReadFile(folder / name);
        EXPECT_LE(text.size(), 1000u) << name;
        all += text;
    }
    // Every entry is whole, in order, and in exactly one file.
    std::size_t at = 0;
    for (int i = 0; i < 30; ++i) {
        const std::string line = "[INF] entry " + std::to_string(i) + " from " + std::to_string(i % 2) + "\n";
        // Each search starts behind the previous match, so an entry that is out of order or broken
        // apart is not found.
        const auto found = all.find(line, at);
        ASSERT_NE(found, std::string::npos) << line;
        at = found + line.size();
    }
}

TEST_F(FileLoggerTest, LogFilesAreOwnerOnlyWhateverTheUmaskAndOlderOnesAreMadeSo) {
    // With no mask, new files would get every right their creator asks for, so 0600 can only come
    // from the logger. The mask belongs to the whole process and is put back below.
    const mode_t previous = ::umask(0);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "tavlin-20260302.log") << "from an older build\n";
    std::filesystem::permissions(folder / "tavlin-20260302.log", std::filesystem::perms(0644));
    {
        auto logger = MakeLogger();
        const Logger log(logger, "Any");
        clock.Set(2026, 3, 1);
        log.Information("new file");
        // Moves on to the day whose file already exists with 0644, so that the logger opens that
        // file and has to narrow its rights.
        clock.Set(2026, 3, 2);
        log.Information("older file");
    }
    ::umask(previous);
    for (const char* name : {"tavlin-20260301.log", "tavlin-20260302.log"}) {
        struct stat info {};
        ASSERT_EQ(::stat((folder / name).c_str(), &info), 0) << name;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << name;
    }
}

TEST_F(FileLoggerTest, AFolderThatCannotBeWrittenIsReportedOnceAndLoggingGoesOn) {
    // A plain file in the folder's place makes creating the folder fail whatever rights the tests
    // run with.
    std::ofstream(std::filesystem::path(temp.path().toStdString()) / "logs") << "a file where the folder should be";
    auto crash = std::make_shared<CapturedLog>();
    auto logger = MakeLogger(crash);
    const Logger log(logger, "Any");
    clock.Set(2026, 3, 1);
    ::testing::internal::CaptureStderr();
    log.Information("one");
    log.Error("two");
    const std::string errors = ::testing::internal::GetCapturedStderr();
    // Two entries fail but only one line may reach the error output, so the logger has to remember
    // that it has reported the problem.
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_NE(errors.find("log file"), std::string::npos);
    // The crash sink still gets what the file lost.
    EXPECT_EQ(crash->Events().size(), 2u);
}

TEST_F(FileLoggerTest, HandsInformationAndAboveToTheCrashSink) {
    auto crash = std::make_shared<CapturedLog>();
    auto logger = MakeLogger(crash);
    const Logger log(logger, "Any");
    clock.Set(2026, 3, 1);
    log.Debug("dropped");
    log.Information("kept {A}", 1);
    log.Error("kept too");
    const auto events = crash->Events();
    ASSERT_EQ(events.size(), 2u);
    // The sink receives the template with its placeholder still unfilled, not the finished text.
    EXPECT_EQ(events[0].Template, "kept {A}");
    EXPECT_EQ(events[1].Level, LogLevel::Error);
}

}  // namespace
}  // namespace tavlin::testing
