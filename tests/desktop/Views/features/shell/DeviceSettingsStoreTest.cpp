// The device's clock and scale settings: what stored texts read as and what saves write.
#include "desktop/Views/MainWindow/features/shell/DeviceSettingsStore.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tavlin_testing/InMemoryLocalStorage.h"

namespace tavlin::testing {
namespace {

// Checks how the device's scale and clock settings pass between typed values and the texts of a
// key-value store. The tests either put raw texts into an in-memory store and read them through a
// DeviceSettingsStore built over it, or save a value and look at the text that arrived. The broken
// store throws on reads and writes alike, which lets the last test show that a failing store
// yields defaults and that its exceptions stay inside the settings class.
class BrokenStorage : public InMemoryLocalStorage {
public:
    void Set(const std::string&, const std::optional<std::string>&) override { throw std::runtime_error("disk full"); }
    std::string Get(const std::string&, const std::string&) const override {
        throw std::runtime_error("database is locked");
    }
};

TEST(DeviceSettingsStoreTest, UiScaleReadsAsANumberFromOneToTwoOrOne) {
    struct Case {
        const char* stored;
        double scale;
    };
    // Blanks around the number and a leading plus are accepted, but the rest must be a whole
    // number text: "1,5" and "1.5x" both read as 1. A value outside the range is dropped, not
    // clamped, so "2.5" gives 1 and not 2.
    const Case cases[] = {
        {"", 1},    {"1", 1},    {"1.5", 1.5},   {"1.25", 1.25}, {" 1.75 ", 1.75}, {"2", 2},
        {"2.5", 1}, {"0.8", 1},  {"abc", 1},     {"1,5", 1},     {"1.5x", 1},      {"NaN", 1},
        {"inf", 1}, {"-1.5", 1}, {"0.99999", 1}, {"2.00001", 1}, {"+1.5", 1.5},
    };
    for (const Case& c : cases) {
        InMemoryLocalStorage store;
        store.Set("ui_scale", std::string(c.stored));
        EXPECT_DOUBLE_EQ(DeviceSettingsStore(store).ReadUiScale(), c.scale) << '"' << c.stored << '"';
    }
    InMemoryLocalStorage empty;
    EXPECT_DOUBLE_EQ(DeviceSettingsStore(empty).ReadUiScale(), 1);
}

TEST(DeviceSettingsStoreTest, UiScaleIsWrittenAsItsShortestText) {
    // 1.05 has no exact binary form, so the text must be the shortest one that reads back as the
    // same double, without a tail of digits. Whole numbers lose their fraction: 2.0 becomes "2".
    for (const auto& [scale, text] : std::vector<std::pair<double, std::string>>{
             {1.0, "1"}, {1.25, "1.25"}, {1.5, "1.5"}, {1.05, "1.05"}, {2.0, "2"}}) {
        InMemoryLocalStorage store;
        DeviceSettingsStore(store).SaveUiScale(scale);
        EXPECT_EQ(store.Get("ui_scale", ""), text);
        EXPECT_DOUBLE_EQ(DeviceSettingsStore(store).ReadUiScale(), scale);
    }
}

TEST(DeviceSettingsStoreTest, ClockTextsReadAsTheirFlags) {
    struct Case {
        const char* local;  // nullptr: missing
        const char* twelve;
        bool readLocal;
        bool readTwelve;
    };
    // With a 24-hour locale a missing "clock_12h" is 24-hour.
    const Case cases[] = {
        {nullptr, nullptr, true, false}, {"1", "1", true, true},   {"0", "0", false, false},
        {"no", "true", true, false},     {"", "yes", true, false}, {"0 ", " 1", true, false},
    };
    const QLocale german(QLocale::German, QLocale::Germany);
    // Flags are compared exactly, without trimming: "0 " is not "0", so the local flag stays true,
    // and " 1" is not "1", so the twelve-hour flag stays false.
    for (const Case& c : cases) {
        InMemoryLocalStorage store;
        if (c.local) store.Set("clock_local", std::string(c.local));
        if (c.twelve) store.Set("clock_12h", std::string(c.twelve));
        const DeviceSettingsStore settings(store);
        EXPECT_EQ(settings.ReadClockLocal(), c.readLocal) << (c.local ? c.local : "(missing)");
        EXPECT_EQ(settings.ReadClock12h(german), c.readTwelve) << (c.twelve ? c.twelve : "(missing)");
    }
}

TEST(DeviceSettingsStoreTest, AMissingClockFormatFollowsTheLocale) {
    InMemoryLocalStorage store;
    const DeviceSettingsStore settings(store);
    EXPECT_TRUE(settings.ReadClock12h(QLocale(QLocale::English, QLocale::UnitedStates)));
    EXPECT_FALSE(settings.ReadClock12h(QLocale(QLocale::German, QLocale::Germany)));
    EXPECT_FALSE(settings.ReadClock12h(QLocale::c()));
    // A stored choice beats the locale. The settings object is older than this write, so it must
    // look into the store again on each read.
    store.Set("clock_12h", std::string("0"));
    EXPECT_FALSE(settings.ReadClock12h(QLocale(QLocale::English, QLocale::UnitedStates)));
}

TEST(DeviceSettingsStoreTest, SavesWriteOneOrZeroAndAFailingStoreGivesTheDefaults) {
    InMemoryLocalStorage store;
    DeviceSettingsStore settings(store);
    settings.SaveClockLocal(false);
    settings.SaveClock12h(true);
    EXPECT_EQ(store.Get("clock_local", ""), "0");
    EXPECT_EQ(store.Get("clock_12h", ""), "1");

    BrokenStorage broken;
    DeviceSettingsStore failing(broken);
    EXPECT_TRUE(failing.ReadClockLocal());
    EXPECT_FALSE(failing.ReadClock12h(QLocale(QLocale::German, QLocale::Germany)));
    EXPECT_DOUBLE_EQ(failing.ReadUiScale(), 1);
    EXPECT_NO_THROW(failing.SaveUiScale(1.5));
    EXPECT_NO_THROW(failing.SaveClockLocal(true));
}

}  // namespace
}  // namespace tavlin::testing
