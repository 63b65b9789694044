/*
 * Checks the naming rules of the strategy library with plain calls and no window. One function
 * builds a suggestion from the condition counts and the chart, a second decides whether typed text
 * is the user's own name, a third refuses a name that is taken, and two more put a saved strategy
 * into the list. The suggestion passes through the first three: it is built, then recognised as
 * not being a name of one's own, then let through even when a stored strategy carries it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/Views/MainWindow/features/strategy/StrategyNaming.h"
#include "tests/desktop/Views/features/strategy/StrategySamples.h"

namespace tavlin::testing {
namespace {

// Equals what SuggestedStrategyName gives for 2 entry and 1 exit conditions on BTCUSDT at one
// hour, so the later tests can pass it as the current suggestion.
const std::string Suggested = "2 entry / 1 exit \u00b7 BTCUSDT 1h";

TEST(StrategyNamingTest, TheSuggestionCountsTheConditionsAndNamesTheChart) {
    EXPECT_EQ(StrategyNaming::SuggestedStrategyName(2, 1, "BTCUSDT", TavlinTimeframe::OneHour()), Suggested);
    EXPECT_EQ(StrategyNaming::SuggestedStrategyName(0, 0, "ETHUSD", TavlinTimeframe::OneMonth()),
              "0 entry / 0 exit \u00b7 ETHUSD 1M");
}

// An empty result means the strategy has no name of its own. Blanks around the suggestion are
// ignored in the comparison, but case is not, so "2 ENTRY" counts as typed by the user. Text of
// blanks only comes back as it was, not as an empty result.
TEST(StrategyNamingTest, ANameIsTheUsersOwnUnlessItIsTheSuggestion) {
    struct Case {
        const char* name;
        std::optional<std::string> typed;
        std::optional<std::string> kept;
    };
    const Case cases[] = {
        {"the suggestion unchanged", Suggested, std::nullopt},
        {"the suggestion with blanks around", "  " + Suggested + " ", std::nullopt},
        {"a name of one's own", "Momentum", "Momentum"},
        {"the suggestion in other case is one's own", "2 ENTRY / 1 exit \u00b7 BTCUSDT 1h",
         "2 ENTRY / 1 exit \u00b7 BTCUSDT 1h"},
        {"blank stays blank", "   ", "   "},
        {"none", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StrategyNaming::ExplicitStrategyName(c.typed, Suggested), c.kept);
    }
}

// The library holds two named strategies and one under the suggestion. excludeId is the record
// being overwritten: with "loaded-id", "MOMENTUM" matches only that record and passes, while
// without it the same word clashes.
TEST(StrategyNamingTest, ANameMayNotBeAnotherStrategysIgnoringCase) {
    SavedStrategy loaded = Saved("Momentum", "loaded-id");
    SavedStrategy other = Saved("Carry Trade", "other-id");
    SavedStrategy autoNamed = Saved(Suggested, "auto-id");
    autoNamed.AutoNamed = true;
    const std::vector<SavedStrategy> library{loaded, other, autoNamed};
    const std::optional<std::string> clash = std::string(StrategyNaming::DuplicateNameText);
    struct Case {
        const char* name;
        std::string typed;
        std::optional<std::string> excludeId;
        std::optional<std::string> error;
    };
    // The last row is "Momentum" followed by the final four characters of "loaded-id". It passes
    // because whole names are compared, not beginnings.
    const Case cases[] = {
        {"a new name", "Breakout", std::nullopt, std::nullopt},
        {"blank", "  ", std::nullopt, std::nullopt},
        {"the suggestion, though a strategy has it", Suggested, std::nullopt, std::nullopt},
        {"another's name ignoring case and blanks", "  carry trade", std::nullopt, clash},
        {"Save keeps the loaded strategy's own name", "MOMENTUM", "loaded-id", std::nullopt},
        {"Save As New refuses the loaded strategy's own name", "momentum", std::nullopt, clash},
        {"Save still refuses another's name", "Carry Trade", "loaded-id", clash},
        {"a label is not a name", "Momentum \u00b7 #d-id", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StrategyNaming::ValidateStrategyName(c.typed, c.excludeId, Suggested, library), c.error);
    }
}

TEST(StrategyNamingTest, SaveKeepsThePlaceAndSaveAsNewGoesOnTopUnderANewId) {
    const SavedStrategy a = Saved("A", "id-a");
    const SavedStrategy b = Saved("B", "id-b");
    const SavedStrategy c = Saved("C", "id-c");
    // The edit keeps the id "id-b" and changes only the name, so the new name shows where the
    // record landed and the id shows which record it is.
    SavedStrategy edited = b;
    edited.Name = "B2";
    struct Case {
        const char* name;
        std::vector<SavedStrategy> list;
        std::optional<SavedStrategy> loaded;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"the loaded one in its place", {a, b, c}, b, {"A", "B2", "C"}},
        {"nothing loaded goes on top", {a, c}, std::nullopt, {"B2", "A", "C"}},
        {"the loaded one deleted meanwhile goes back on top", {a, c}, b, {"B2", "A", "C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // PlaceSaved changes the list it is given, so it works on a copy of the row's list. Inside
        // this loop c is the row and hides the strategy c declared above.
        std::vector<SavedStrategy> list = c.list;
        StrategyNaming::PlaceSaved(list, c.loaded, edited);
        std::vector<std::string> names;
        for (const SavedStrategy& s : list) names.push_back(s.Name);
        EXPECT_EQ(names, c.names);
        const auto placed =
            std::find_if(list.begin(), list.end(), [](const SavedStrategy& s) { return s.Name == "B2"; });
        EXPECT_EQ(placed->Id, "id-b");
    }
    std::vector<SavedStrategy> list{a, b, c};
    // Starting from A, B, C, the copy goes in front and the list becomes B2, A, B, C. That is why
    // B is looked for at index 2, after the size has been asserted.
    const SavedStrategy copy = StrategyNaming::PlaceSavedAsNew(list, edited);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list.front().Id, copy.Id);
    EXPECT_NE(copy.Id, "id-b");
    EXPECT_EQ(copy.Id.size(), 36u);
    EXPECT_EQ(list[2].Name, "B") << "the loaded one stays as it was";
}

}  // namespace
}  // namespace tavlin::testing
