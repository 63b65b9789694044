// The status-bar clock's text in both zones and both formats.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>
#include <cstdlib>
#include <ctime>

#include "desktop/Views/MainWindow/features/shell/Settings.h"

namespace tavlin::testing {
namespace {

// A local zone five and a half hours ahead of UTC, without summer time, for the length of a test.
class IndiaTime {
public:
    IndiaTime() {
        if (const char* tz = std::getenv("TZ")) before_ = tz;
        setenv("TZ", "IST-5:30", 1);
        tzset();
    }
    ~IndiaTime() {
        if (before_) {
            setenv("TZ", before_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    std::optional<std::string> before_;
};

TEST(ClockTextTest, TheClockShowsLocalOrUtcTimeWithTwelveOrTwentyFourHours) {
    const IndiaTime india;
    struct Case {
        QTime utc;
        bool local;
        bool twelveHour;
        const char* text;
    };
    const Case cases[] = {
        {{13, 5, 9}, false, false, "13:05:09 UTC"},
        {{13, 5, 9}, false, true, "1:05:09 PM UTC"},
        {{0, 30, 0}, false, false, "00:30:00 UTC"},
        {{0, 30, 0}, false, true, "12:30:00 AM UTC"},
        {{12, 0, 0}, false, true, "12:00:00 PM UTC"},
        {{13, 5, 9}, true, false, "18:35:09"},
        {{13, 5, 9}, true, true, "6:35:09 PM"},
        // Across midnight in the local zone.
        {{20, 0, 1}, true, false, "01:30:01"},
        {{20, 0, 1}, true, true, "1:30:01 AM"},
    };
    for (const Case& c : cases) {
        const QDateTime moment(QDate(2026, 3, 4), c.utc, QTimeZone::utc());
        EXPECT_EQ(Settings::FormatClock(moment, c.local, c.twelveHour).toStdString(), c.text)
            << c.utc.toString().toStdString() << (c.local ? " local" : " UTC") << (c.twelveHour ? " 12h" : " 24h");
    }
}

}  // namespace
}  // namespace tavlin::testing
