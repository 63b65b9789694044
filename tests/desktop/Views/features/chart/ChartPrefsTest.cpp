// The chart preferences' stored form: what each stored value reads as, and what is written.
#include "desktop/Views/MainWindow/features/chart/ChartPrefs.h"

#include <gtest/gtest.h>

#include <functional>

namespace tavlin::testing {
namespace {

// Builds an expected value from a default ChartPrefs and lets the callback change it, so a case
// spells out just the fields that differ. A change of a default therefore moves every expectation
// built here.
ChartPrefs With(std::function<void(ChartPrefs&)> change) {
    ChartPrefs prefs;
    change(prefs);
    return prefs;
}

// Each payload is parsed and compared field by field with its expectation. Rejected input shows up
// as the field's default, not as an exception or an error result.
TEST(ChartPrefsTest, EachStoredValueFallsBackOnItsOwn) {
    struct Case {
        const char* Name;
        // An empty optional stands for a setting that was not stored, which is a different input
        // from stored text that can't be read.
        std::optional<std::string> Payload;
        // Written as {} in a case, this means every field keeps its default.
        ChartPrefs Expected;
    };
    // Some inputs are chosen so that a careless reading would give a valid value. 4294967326 is
    // 2^32 + 30, so cutting it to 32 bits would yield the valid range 30. The NUL case passes
    // length 18 because the JSON itself has 17 characters; without the length the string would end
    // before the NUL and parse as good preferences. Thickness is accepted above 0 up to and
    // including 10.
    const Case cases[] = {
        {"nothing stored", std::nullopt, {}},
        {"garbled text", "{\"logScale\":tr", {}},
        {"a NUL inside", std::string("{\"logScale\":true}\0", 18), {}},
        {"an array is not preferences", "[true,30]", {}},
        {"a string is not preferences", "\"logScale\"", {}},
        {"an empty object", "{}", {}},
        {"as the window writes them",
         R"({"logScale":true,"rangeDays":365,"magnet":true,"drawRailOpen":true,"drawThickness":2.5,)"
         R"("drawColor":"#FF00AA","drawLineStyle":"Dashed"})",
         With([](ChartPrefs& p) {
             // All seven fields are moved off their defaults here, so a field the parser skipped
             // would fail the comparison.
             p.LogScale = p.Magnet = p.DrawRailOpen = true;
             p.RangeDays = 365;
             p.DrawThickness = 2.5;
             p.DrawColor = QStringLiteral("#FF00AA");
             p.LineStyle = DrawLineStyle::Dashed;
         })},
        {"all is a range", R"({"rangeDays":0})", With([](ChartPrefs& p) { p.RangeDays = 0; })},
        {"45 days is no button", R"({"rangeDays":45})", {}},
        {"a range as text", R"({"rangeDays":"30"})", {}},
        {"a range as a float token", R"({"rangeDays":30.0})", {}},
        {"a range beyond 32 bits", R"({"rangeDays":4294967326})", {}},
        {"booleans as numbers or text", R"({"logScale":1,"magnet":"true","drawRailOpen":null})", {}},
        {"colour without alpha", R"({"drawColor":"#a1b2c3"})",
         With([](ChartPrefs& p) { p.DrawColor = QStringLiteral("#a1b2c3"); })},
        {"colour with alpha", R"({"drawColor":"#80FFB74D"})",
         With([](ChartPrefs& p) { p.DrawColor = QStringLiteral("#80FFB74D"); })},
        {"an empty colour is none", R"({"drawColor":""})", {}},
        {"a colour name is none", R"({"drawColor":"red"})", {}},
        {"a colour without its hash", R"({"drawColor":"FF00AA"})", {}},
        {"a colour of four digits", R"({"drawColor":"#F0A0"})", {}},
        {"a colour with a non-hex digit", R"({"drawColor":"#FF00AG"})", {}},
        {"a colour with script in it", R"j({"drawColor":"#FF00AA;background:url(x)"})j", {}},
        {"a colour as a number", R"({"drawColor":16711850})", {}},
        {"style by number", R"({"drawLineStyle":"2"})",
         With([](ChartPrefs& p) { p.LineStyle = DrawLineStyle::Dotted; })},
        {"style 0", R"({"drawLineStyle":"0"})", {}},
        {"style in another case", R"({"drawLineStyle":"dashed"})", {}},
        {"style 3 names none", R"({"drawLineStyle":"3"})", {}},
        {"style -1", R"({"drawLineStyle":"-1"})", {}},
        {"style as a JSON number", R"({"drawLineStyle":1})", {}},
        {"style with white space", R"({"drawLineStyle":" Dotted"})", {}},
        {"thickness at the top", R"({"drawThickness":10})", With([](ChartPrefs& p) { p.DrawThickness = 10; })},
        {"thickness just above zero", R"({"drawThickness":0.1})", With([](ChartPrefs& p) { p.DrawThickness = 0.1; })},
        {"thickness zero", R"({"drawThickness":0})", {}},
        {"thickness negative", R"({"drawThickness":-2})", {}},
        {"thickness too wide", R"({"drawThickness":10.5})", {}},
        {"thickness huge", R"({"drawThickness":1e300})", {}},
        {"thickness as text", R"({"drawThickness":"2"})", {}},
        {"one bad value keeps the good ones",
         R"({"logScale":true,"rangeDays":45,"drawThickness":-1,"drawColor":"nope","drawLineStyle":"Dotted"})",
         With([](ChartPrefs& p) {
             // The range 45, the thickness -1 and the colour "nope" fall back to their defaults,
             // while the valid values before and after them are kept.
             p.LogScale = true;
             p.LineStyle = DrawLineStyle::Dotted;
         })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const ChartPrefs read = ChartPrefs::Parse(c.Payload);
        // Separate EXPECT checks let one run report every wrong field by name, where a single
        // comparison of the whole would not say which one differs.
        EXPECT_EQ(read.LogScale, c.Expected.LogScale);
        EXPECT_EQ(read.RangeDays, c.Expected.RangeDays);
        EXPECT_EQ(read.Magnet, c.Expected.Magnet);
        EXPECT_EQ(read.DrawRailOpen, c.Expected.DrawRailOpen);
        EXPECT_DOUBLE_EQ(read.DrawThickness, c.Expected.DrawThickness);
        EXPECT_EQ(read.DrawColor, c.Expected.DrawColor);
        EXPECT_EQ(read.LineStyle, c.Expected.LineStyle);
    }
}

// The text is compared exactly, so member order, number format and spacing are all part of the
// stored form.
TEST(ChartPrefsTest, WritesTheMembersInTheirOrderAndReadsThemBack) {
    struct Case {
        ChartPrefs Prefs;
        const char* Json;
    };
    // With the defaults, no range is written as -1 and no colour as an empty string, which parses
    // back to no colour.
    const Case cases[] = {
        {{},
         R"({"logScale":false,"rangeDays":-1,"magnet":false,"drawRailOpen":false,"drawThickness":1.6,)"
         R"("drawColor":"","drawLineStyle":"Solid"})"},
        {With([](ChartPrefs& p) {
             // Magnet stays false between two true flags, so swapping it with a neighbour in the
             // output would fail.
             p.LogScale = true;
             p.RangeDays = 1825;
             p.DrawRailOpen = true;
             p.DrawThickness = 3;
             p.DrawColor = QStringLiteral("#33FFB74D");
             p.LineStyle = DrawLineStyle::Dotted;
         }),
         R"({"logScale":true,"rangeDays":1825,"magnet":false,"drawRailOpen":true,"drawThickness":3,)"
         R"("drawColor":"#33FFB74D","drawLineStyle":"Dotted"})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.Prefs.ToJson(), c.Json);
        // The round trip must give back an equal value, including the absent colour of the first
        // case.
        EXPECT_EQ(ChartPrefs::Parse(c.Prefs.ToJson()), c.Prefs);
    }
}

TEST(ChartPrefsTest, TheLookOfNewDrawingsComesFromThePreferences) {
    // The style is given by number here: "1" reads as Dashed.
    const ChartPrefs prefs = ChartPrefs::Parse(R"({"drawThickness":2,"drawColor":"#112233","drawLineStyle":"1"})");
    EXPECT_EQ(prefs.Look(), (DrawingLook{2, QStringLiteral("#112233"), DrawLineStyle::Dashed}));
    // Ties the defaults of two types together: changing the default thickness, colour or style in
    // just one of them fails here.
    EXPECT_EQ(ChartPrefs::Parse(std::nullopt).Look(), DrawingLook::Default());
}

}  // namespace
}  // namespace tavlin::testing
