/*
 * Checks when the builder counts as having unsaved changes against the loaded strategy. The caller
 * hands over a State with the entry count, a function that writes the builder's document, a
 * pointer to the loaded record and the chart's symbol and timeframe. The answer is false when
 * there is nothing to save or a document cannot be read or written. The object also remembers the
 * loaded document in its rewritten form, so repeated questions do not parse it again.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "desktop/Views/MainWindow/features/strategy/UnsavedStrategyChanges.h"
#include "tests/desktop/Views/features/strategy/StrategySamples.h"

namespace tavlin::testing {
namespace {

// The loaded strategy's document, written as the builder writes it.
std::string Canonical(const SavedStrategy& s) {
    // Reading and writing again gives the text the writer produces, so a difference in formatting
    // alone cannot look like an edit.
    return Strategy::WriteStrategyJson(Strategy::ReadStrategyJson(s.StrategyJson));
}

TEST(UnsavedStrategyChangesTest, OnlyTheDocumentTheSymbolAndTheTimeframeCount) {
    const SavedStrategy saved = Saved("Momentum", "m", "1h");
    const std::string same = Canonical(saved);
    // Differs from the saved strategy only in the entry level, 35 instead of 30.
    const std::string edited = Strategy::WriteStrategyJson(SampleStrategy(TradeDirection::Long, 35));
    struct Case {
        const char* name;
        int entries;
        std::optional<SavedStrategy> loaded;
        std::function<std::string()> document;
        std::string symbol;
        const char* timeframe;
        bool unsaved;
    };
    const Case cases[] = {
        {"no entry condition", 0, std::nullopt, [&] { return edited; }, "BTCUSDT", "1h", false},
        {"never saved", 1, std::nullopt, [&] { return edited; }, "BTCUSDT", "1h", true},
        {"as loaded", 1, saved, [&] { return same; }, "BTCUSDT", "1h", false},
        {"another symbol", 1, saved, [&] { return same; }, "ETHUSDT", "1h", true},
        {"another timeframe", 1, saved, [&] { return same; }, "BTCUSDT", "4h", true},
        {"an edited condition", 1, saved, [&] { return edited; }, "BTCUSDT", "1h", true},
        {"the builder cannot be written", 1, saved, []() -> std::string { throw std::runtime_error("unwritable"); },
         "BTCUSDT", "1h", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each row, so a document remembered from one row cannot answer for the
        // next.
        UnsavedStrategyChanges changes;
        UnsavedStrategyChanges::State state;
        state.EntryConditions = c.entries;
        state.CurrentDocument = c.document;
        // State holds a pointer to the optional, not to the record, so an empty optional stands
        // for nothing loaded. The optional has to outlive the call.
        state.Loaded = &c.loaded;
        state.ChartSymbol = c.symbol;
        state.ChartTimeframe = TavlinTimeframe::Parse(c.timeframe);
        EXPECT_EQ(changes.HasUnsavedStrategyChanges(state), c.unsaved);
    }
}

TEST(UnsavedStrategyChangesTest, AnUnreadableLoadedDocumentGivesFalse) {
    SavedStrategy broken = Saved("Broken", "b");
    broken.StrategyJson = R"({"formatVersion": 99})";
    const std::optional<SavedStrategy> loaded = broken;
    UnsavedStrategyChanges changes;
    UnsavedStrategyChanges::State state;
    state.EntryConditions = 1;
    // This text differs from the stored one, so false cannot come from the two being equal; it
    // comes from the loaded document being unreadable.
    state.CurrentDocument = [] { return std::string("{}"); };
    state.Loaded = &loaded;
    state.ChartSymbol = "BTCUSDT";
    state.ChartTimeframe = TavlinTimeframe::OneHour();
    EXPECT_FALSE(changes.HasUnsavedStrategyChanges(state));
}

TEST(UnsavedStrategyChangesTest, TheLoadedDocumentIsReadOncePerLoadedRecord) {
    std::optional<SavedStrategy> loaded = Saved("Momentum", "m");
    const std::string same = Canonical(*loaded);
    UnsavedStrategyChanges changes;
    UnsavedStrategyChanges::State state;
    state.EntryConditions = 1;
    int written = 0;
    // Counts how often the builder is written, which shows that only the loaded side is
    // remembered.
    state.CurrentDocument = [&] {
        ++written;
        return same;
    };
    state.Loaded = &loaded;
    state.ChartSymbol = "BTCUSDT";
    state.ChartTimeframe = TavlinTimeframe::OneHour();
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(changes.HasUnsavedStrategyChanges(state));
    EXPECT_EQ(changes.CanonicalReads(), 1);
    EXPECT_EQ(written, 5) << "the builder is written on every ask";
    // Saved again under another name: a new record, read once more.
    loaded->Name = "Momentum 2";
    EXPECT_FALSE(changes.HasUnsavedStrategyChanges(state));
    EXPECT_EQ(changes.CanonicalReads(), 2);
}

}  // namespace
}  // namespace tavlin::testing
