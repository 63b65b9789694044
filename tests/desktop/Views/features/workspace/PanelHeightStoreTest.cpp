/*
 * Checks how the bottom panel's height is kept in local storage as text, under a key that includes
 * the server address. Saving and reading apply their limits separately, so the tests write raw
 * text to check reading and look at the raw text to check saving. A storage that throws must cost
 * no more than a logged warning.
 */
#include "desktop/Views/MainWindow/features/workspace/PanelHeightStore.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tavlin_testing/CapturedLog.h"
#include "tavlin_testing/InMemoryLocalStorage.h"

namespace tavlin::testing {
namespace {

const std::string Server = "http://127.0.0.1:5000";
const std::string Key = "bottom_panel_height::" + Server;

// Both bounds are inclusive and the whole text must be a number: "3e2" reads as 300, while "300px"
// and "300 " are refused rather than cut short.
TEST(PanelHeightStoreTest, OnlyNumbersFrom120To1200ReadBack) {
    struct Case {
        const char* Stored;
        std::optional<double> Reads;
    };
    const Case cases[] = {
        {"119", std::nullopt},    {"120", 120},
        {"1200", 1200},           {"1201", std::nullopt},
        {"119.99", std::nullopt}, {"1200.01", std::nullopt},
        {"312.5", 312.5},         {"3e2", 300},
        {"", std::nullopt},       {"tall", std::nullopt},
        {"300px", std::nullopt},  {"300 ", std::nullopt},
        {"nan", std::nullopt},    {"inf", std::nullopt},
        {"-300", std::nullopt},   {"0x12C", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Stored);
        InMemoryLocalStorage storage;
        storage.Set(Key, std::string(c.Stored));
        EXPECT_EQ(PanelHeightStore(storage, Server).ReadHeight(), c.Reads);
    }
    // A key that was never written reads the same as one holding unusable text.
    InMemoryLocalStorage empty;
    EXPECT_EQ(PanelHeightStore(empty, Server).ReadHeight(), std::nullopt);
}

TEST(PanelHeightStoreTest, HeightsBelow120AreNeverStoredAndTheRestReadBackExactly) {
    struct Case {
        double Height;
        std::optional<std::string> Stored;
    };
    // Saving checks only the lower bound, so 1300 is written although reading stops at 1200. Whole
    // heights are stored without a decimal point.
    const Case cases[] = {{119.9, std::nullopt}, {0, std::nullopt}, {-5, std::nullopt}, {120, "120"},
                          {230, "230"},          {312.5, "312.5"},  {1300, "1300"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Height);
        InMemoryLocalStorage storage;
        PanelHeightStore store(storage, Server);
        store.SaveHeight(c.Height);
        EXPECT_EQ(storage.Has(Key), c.Stored.has_value());
        if (c.Stored) {
            EXPECT_EQ(storage.Get(Key, ""), *c.Stored);
        }
    }
    // A height without a short decimal form reads back as the very same number.
    InMemoryLocalStorage storage;
    PanelHeightStore store(storage, Server);
    // 700 / 3 needs 17 digits to survive the trip, as 233.33333333333334. That is 18 characters
    // with the point, the limit checked below; a text rounded to fewer digits would read back as
    // another number.
    const double third = 700.0 / 3;
    store.SaveHeight(third);
    EXPECT_EQ(store.ReadHeight(), third);
    EXPECT_LE(storage.Get(Key, "").size(), 18u);
}

TEST(PanelHeightStoreTest, AFailingStoreIsLoggedAndReadsAsNoHeight) {
    // Both directions throw, so one object covers the failing save and the failing read.
    class Broken : public ILocalStorageService {
    public:
        void Set(const std::string&, const std::optional<std::string>&) override {
            throw std::runtime_error("disk full");
        }
        std::string Get(const std::string&, const std::string&) const override {
            throw std::runtime_error("database is locked");
        }
    } broken;
    auto [log, logger] = CapturedLog::Make("MainWindow");
    PanelHeightStore store(broken, Server, logger);
    EXPECT_NO_THROW(store.SaveHeight(300));
    EXPECT_EQ(store.ReadHeight(), std::nullopt);
    // Exactly one warning for each call: a failure is neither swallowed silently nor reported
    // twice.
    EXPECT_EQ(log->Count(LogLevel::Warning, "could not store"), 1u);
    EXPECT_EQ(log->Count(LogLevel::Warning, "could not read"), 1u);
}

}  // namespace
}  // namespace tavlin::testing
