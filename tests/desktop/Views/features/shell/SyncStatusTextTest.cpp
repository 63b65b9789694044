// The texts of the synchronisation line: how long ago, and which line wins.
#include <gtest/gtest.h>

#include "desktop/Views/MainWindow/features/shell/FormatAgo.h"
#include "desktop/Views/MainWindow/features/shell/SyncToggle.h"

namespace tavlin::testing {
namespace {

// Units are truncated, never rounded up: 59.999 seconds is still "just now" and 47 hours is one
// day, since the second day is not complete. Days are the largest unit, so 1234 days stay days. A
// negative span, as when the clock was set back, reads "just now" too.
TEST(SyncStatusTextTest, FormatAgoRoundsDownToTheLargestWholeUnit) {
    struct Case {
        TimeSpan elapsed;
        const char* text;
    };
    const Case cases[] = {
        {TimeSpan::FromSeconds(0), "just now"},
        {TimeSpan::FromSeconds(59), "just now"},
        {TimeSpan::FromSeconds(59.999), "just now"},
        {TimeSpan::FromSeconds(60), "1 min ago"},
        {TimeSpan::FromMinutes(59) + TimeSpan::FromSeconds(59), "59 min ago"},
        {TimeSpan::FromMinutes(60), "1 h ago"},
        {TimeSpan::FromHours(23) + TimeSpan::FromMinutes(59), "23 h ago"},
        {TimeSpan::FromHours(24), "1 d ago"},
        {TimeSpan::FromHours(47), "1 d ago"},
        {TimeSpan::FromDays(1234), "1234 d ago"},
        {TimeSpan::FromSeconds(-5), "just now"},
        {TimeSpan::FromDays(-3), "just now"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatAgo(c.elapsed).toStdString(), c.text) << c.elapsed.TotalSeconds() << " s";
    }
}

// The switch is looked at first, then the error, then the time. Off gives an empty line even with
// an error and a past run; on with an error gives the offline text even though a good run is
// known.
TEST(SyncStatusTextTest, TheLineShowsTheSettingThenTheErrorThenTheLastRun) {
    // The current time is passed in, so five minutes before noon gives "5 min ago" whenever the
    // test runs.
    const DateTime now = DateTime::Utc(2026, 5, 1, 12, 0, 0);
    const std::optional<std::string> error = "connection refused";
    const std::optional<DateTime> synced = now - TimeSpan::FromMinutes(5);
    // One fixed text serves for the failure: the stored "connection refused" must not show up in
    // the line.
    const char* offline = "Offline — changes are saved on this device and will sync when you're back online.";
    struct Case {
        const char* name;
        bool on;
        std::optional<std::string> lastError;
        std::optional<DateTime> lastSyncedAt;
        const char* line;
    };
    const Case cases[] = {
        {"off, whatever the last run did", false, error, synced, ""},
        {"off, never synced", false, std::nullopt, std::nullopt, ""},
        {"on, never synced and no error", true, std::nullopt, std::nullopt, ""},
        {"on, the last run failed", true, error, synced, offline},
        {"on, failed before any good run", true, error, std::nullopt, offline},
        {"on, synced five minutes ago", true, std::nullopt, synced, "Last synced 5 min ago."},
        {"on, synced a moment ago", true, std::nullopt, now, "Last synced just now."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SyncToggle::SyncStatusLine(c.on, c.lastError, c.lastSyncedAt, now).toStdString(), c.line) << c.name;
    }
}

}  // namespace
}  // namespace tavlin::testing
