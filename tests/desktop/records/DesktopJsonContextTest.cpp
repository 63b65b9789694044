/*
 * Pins down the JSON text in which drawings, indicator preferences and window bounds are stored,
 * and what is accepted when such text is read. Records are compared with literal text, written and
 * read back, or read from hand-made text with missing, unknown or reordered members. A table of
 * refused texts runs through the chart drawing list, each paired with a part of the error it must
 * raise. The tests share the default context, whose members each write and read one type.
 */
#include "desktop/records/DesktopJsonContext.h"

#include <gtest/gtest.h>

#include <string>

#include "core/errors/Errors.h"

namespace tavlin::testing {
namespace {

const DesktopJsonContext& Json() { return DesktopJsonContext::Default(); }

// Gathers values that are awkward to write: a time with a fraction of a second, a small decimal,
// and a label with quotes, a backslash, a line break and non-ASCII characters.
// WritesEachRecordInItsStoredForm spells out the resulting text, so a change here needs the same
// change there.
ChartDrawing SampleDrawing() {
    ChartDrawing d;
    d.Type = static_cast<std::int32_t>(DrawTool::Trend);
    d.T1 = DateTime::Utc(2026, 3, 1, 14, 30);
    d.P1 = 64250.5;
    d.T2 = DateTime::Utc(2026, 3, 2, 8, 0, 0, 250);
    d.P2 = 0.001;
    d.Thickness = 2;
    d.Label = QStringLiteral("Breakout <A&B> 'x' \"y\" +1 `z` \u00e9\u20ac \\ \n");
    d.ColorHex = QStringLiteral("#ff9800");
    d.LineStyle = DrawLineStyle::Dashed;
    return d;
}

TEST(DesktopJsonContextTest, WritesEachRecordInItsStoredForm) {
    EXPECT_EQ(
        Json().ListChartDrawing.Serialize(std::vector{SampleDrawing(), ChartDrawing{}}),
        R"([{"Type":2,"T1":"2026-03-01T14:30:00Z","P1":64250.5,"T2":"2026-03-02T08:00:00.25Z","P2":0.001,)"
        R"("Thickness":2,"Label":"Breakout \u003CA\u0026B\u003E \u0027x\u0027 \u0022y\u0022 \u002B1 \u0060z\u0060 )"
        R"(\u00E9\u20AC \\ \n","ColorHex":"#ff9800","LineStyle":1},)"
        R"({"Type":0,"T1":"0001-01-01T00:00:00","P1":0,"T2":"0001-01-01T00:00:00","P2":0,"Thickness":1.6,)"
        R"("Label":null,"ColorHex":null,"LineStyle":0}])");

    PaneDrawing pane;
    pane.Type = 1;
    // Built without Utc, so the text carries no Z at the end.
    pane.T1 = pane.T2 = DateTime(2026, 1, 5, 9, 15, 30);
    pane.V1 = pane.V2 = -12.75;
    EXPECT_EQ(Json().ListPaneDrawing.Serialize(std::vector{pane}),
              R"([{"Type":1,"T1":"2026-01-05T09:15:30","V1":-12.75,"T2":"2026-01-05T09:15:30","V2":-12.75,)"
              R"("Thickness":1.6,"ColorHex":null,"LineStyle":0}])");

    IndicatorPrefs prefs;
    prefs.Version = 3;
    prefs.Overlays = std::vector{OverlaySpec{OverlayKind::Bb, 20, 2.5, QStringLiteral("#00ff66"), QStringLiteral("4h")},
                                 OverlaySpec{}};
    prefs.Oscillators = std::vector{
        OscSpec{OscKind::Macd, 12, 26, 9, std::nullopt, RsiTriggerMode::Average, QStringLiteral("#ef5350")}};
    EXPECT_EQ(Json().IndicatorPrefs.Serialize(prefs),
              R"({"Version":3,"Overlays":[{"Kind":2,"Period":20,"Std":2.5,"Color":"#00ff66","Tf":"4h"},)"
              R"({"Kind":0,"Period":0,"Std":2,"Color":"#2196f3","Tf":null}],)"
              R"("Oscillators":[{"Kind":1,"P1":12,"P2":26,"P3":9,"Tf":null,"RsiTrigger":2,"Color":"#ef5350"}]})");
    // A list that is absent and one that is empty are different states: the first is written as
    // null, the second as [].
    prefs.Overlays.reset();
    prefs.Oscillators = std::vector<OscSpec>{};
    EXPECT_EQ(Json().IndicatorPrefs.Serialize(prefs), R"({"Version":3,"Overlays":null,"Oscillators":[]})");

    EXPECT_EQ(Json().WindowBounds.Serialize(WindowBounds{-1920, 40, 1600, 900, true}),
              R"({"X":-1920,"Y":40,"W":1600,"H":900,"Maximized":true})");
    EXPECT_EQ(Json().WindowBounds.Serialize(std::nullopt), "null");
}

TEST(DesktopJsonContextTest, RecordsReadBackEqual) {
    ChartDrawing plain;
    plain.T1 = DateTime::Utc(2026, 3, 1);
    plain.T2 = DateTime(2026, 3, 1, 1, 2, 3);
    const std::vector drawings{SampleDrawing(), plain};
    const auto read = Json().ListChartDrawing.Deserialize(Json().ListChartDrawing.Serialize(drawings));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, drawings);
    // The kind survives through the text's ending: Z reads back as Utc, no ending as Unspecified.
    EXPECT_EQ((*read)[0].T1.Kind(), DateTimeKind::Utc);
    EXPECT_EQ((*read)[1].T2.Kind(), DateTimeKind::Unspecified);
    EXPECT_FALSE((*read)[1].Label);
    EXPECT_FALSE((*read)[1].ColorHex);

    const WindowBounds bounds{10, 20, 800, 600, false};
    EXPECT_EQ(Json().WindowBounds.Deserialize(Json().WindowBounds.Serialize(bounds)), bounds);
    EXPECT_EQ(Json().WindowBounds.Deserialize("null"), std::nullopt);

    // Plain and escaped characters read alike.
    const auto label = Json().ChartDrawing.Deserialize(R"({"Label":"\u00e9<&>","ColorHex":"é<&>"})");
    EXPECT_EQ(label->Label, QStringLiteral("\u00e9<&>"));
    EXPECT_EQ(label->ColorHex, QStringLiteral("\u00e9<&>"));
}

TEST(DesktopJsonContextTest, PaneDrawingsReadBackAsThePanesOwnRecords) {
    PaneDrawing line;
    line.Type = static_cast<std::int32_t>(DrawTool::Trend);
    line.T1 = DateTime::Utc(2026, 2, 3, 4, 5, 6);
    line.V1 = 71.25;
    line.T2 = DateTime(2026, 2, 4, 0, 0, 0, 125);
    line.V2 = -0.5;
    line.ColorHex = QStringLiteral("#26a69a");
    line.LineStyle = DrawLineStyle::Dotted;
    // The second entry keeps the type but takes thickness 3, a solid line and no colour, so a
    // colour written as null is read back as well.
    const std::vector drawings{line, line.WithLook(DrawingLook{3, std::nullopt, DrawLineStyle::Solid})};

    const auto read = Json().ListPaneDrawing.Deserialize(Json().ListPaneDrawing.Serialize(drawings));
    ASSERT_TRUE(read);
    // Asserted because the loop below indexes the read list by the size of the written one.
    ASSERT_EQ(read->size(), 2U);
    // The record the store reads is the one the panes keep: same equality, same text form.
    for (std::size_t i = 0; i < drawings.size(); ++i) {
        EXPECT_EQ((*read)[i], drawings[i]) << (*read)[i].ToString().toStdString();
        EXPECT_EQ((*read)[i].ToString(), drawings[i].ToString());
    }
    EXPECT_EQ((*read)[1].Tool(), DrawTool::Trend);
}

TEST(DesktopJsonContextTest, MissingMembersTakeTheirDefaults) {
    const auto pane = Json().PaneDrawing.Deserialize(R"({"Type":2,"V1":5})");
    EXPECT_EQ(pane->Thickness, 1.6);
    EXPECT_EQ(pane->T1, DateTime::MinValue());
    EXPECT_EQ(pane->LineStyle, DrawLineStyle::Solid);

    const auto overlay = Json().OverlaySpec.Deserialize(R"({"Kind":1,"Period":50})");
    EXPECT_EQ(overlay->Std, 2);
    EXPECT_EQ(overlay->Color, QStringLiteral("#2196f3"));
    // An explicit null clears the colour, while a missing member, as in the overlay above, gives
    // the default #2196f3.
    EXPECT_EQ(Json().OverlaySpec.Deserialize(R"({"Color":null})")->Color, std::nullopt);

    const auto versionOnly = Json().IndicatorPrefs.Deserialize(R"({"Version":1})");
    EXPECT_EQ(versionOnly->Version, 1);
    EXPECT_EQ(versionOnly->Overlays, std::vector<OverlaySpec>{});
    EXPECT_EQ(versionOnly->Oscillators, std::vector<OscSpec>{});
    // The same distinction for lists: null gives no list at all, a missing member gives an empty
    // one. Code that uses Overlays has to handle both.
    const auto nullList = Json().IndicatorPrefs.Deserialize(R"({"Version":1,"Overlays":null})");
    EXPECT_FALSE(nullList->Overlays.has_value());
    EXPECT_EQ(nullList->Oscillators, std::vector<OscSpec>{});
}

TEST(DesktopJsonContextTest, ReadingMatchesNamesExactlyInAnyOrder) {
    // Another letter case is an unknown member: skipped, and the default applies.
    EXPECT_EQ(Json().PaneDrawing.Deserialize(R"({"thickness":3})")->Thickness, 1.6);
    // Extra is unknown and skipped together with the object and list nested in it. Y and W are
    // missing and become 0.
    const auto bounds = Json().WindowBounds.Deserialize(R"({"Maximized":true,"Extra":{"a":[1,2]},"H":5,"X":-3})");
    EXPECT_EQ(bounds, (WindowBounds{-3, 0, 0, 5, true}));
    // Enum members take an integer as it stands, here 7, 42 and -1, without a check against the
    // known enumerators. Code that switches on them has to expect other values.
    EXPECT_EQ(static_cast<int>(Json().ChartDrawing.Deserialize(R"({"LineStyle":7})")->LineStyle), 7);
    EXPECT_EQ(static_cast<int>(Json().OscSpec.Deserialize(R"({"Kind":42,"RsiTrigger":-1})")->Kind), 42);
    // A local time keeps its instant and reads back as local.
    const auto local = Json().ChartDrawing.Deserialize(R"({"T1":"2026-03-01T15:30:00+01:00"})")->T1;
    EXPECT_EQ(local.Kind(), DateTimeKind::Local);
    // 15:30 at +01:00 is 14:30 UTC. Comparing in UTC keeps the check independent of the time zone
    // of the machine running the test.
    EXPECT_EQ(local.ToUniversalTime(), DateTime::Utc(2026, 3, 1, 14, 30));
    // Null elements of a list carry nothing.
    EXPECT_EQ(Json().ListPaneDrawing.Deserialize(R"([null,{"Type":5}])")->size(), 1U);
}

struct Refusal {
    // Becomes part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    // A std::string and not a plain pointer, so that a text can contain a zero character.
    std::string text;
    const char* message;  // part of the error text
};

class DesktopJsonRefusalTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(DesktopJsonRefusalTest, FailsWithTheFormatError) {
    const Refusal& c = GetParam();
    // Caught by hand because the message is checked too. An exception of another type isn't caught
    // here and fails the test.
    try {
        (void)Json().ListChartDrawing.Deserialize(c.text);
        ADD_FAILURE() << "read " << c.text;
    } catch (const JsonFormatError& error) {
        EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
}

// Closes each bracket it opens, so the text is well-formed and only its depth can be the reason
// for a refusal.
std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Type 2.0 is refused for its form although its value is whole, and 4294967296 is 2 to the power
// of 32, too large for 32 bits. The Nul text is given its length of 4: built from the bare literal
// it would end at the zero character and leave [], a valid empty list.
INSTANTIATE_TEST_SUITE_P(
    Cases, DesktopJsonRefusalTest,
    ::testing::Values(Refusal{"QuotedNumber", R"([{"P1":"1.5"}])", "The JSON member 'P1' must be a number."},
                      Refusal{"NullNumber", R"([{"P1":null}])", "The JSON member 'P1' must be a number."},
                      Refusal{"NullEnum", R"([{"LineStyle":null}])", "'LineStyle' must be an integer within 32 bits."},
                      Refusal{"FractionalInteger", R"([{"Type":2.0}])", "'Type' must be an integer within 32 bits."},
                      Refusal{"HugeInteger", R"([{"Type":4294967296}])", "'Type' must be an integer within 32 bits."},
                      Refusal{"NullDate", R"([{"T1":null}])", "'T1' must be an ISO 8601 date-time text."},
                      Refusal{"BadDate", R"([{"T2":"yesterday"}])", "'T2' must be an ISO 8601 date-time text."},
                      Refusal{"NumberForText", R"([{"Label":5}])", "'Label' must be a string."},
                      Refusal{"ObjectForList", R"({"Type":1})", "Expected a JSON array of chart drawings."},
                      Refusal{"NumberForElement", R"([1])", "Expected a JSON object for a chart drawing."},
                      Refusal{"Comment", "[/* x */]", "not valid JSON"},
                      Refusal{"TrailingComma", "[{},]", "not valid JSON"},
                      Refusal{"Truncated", R"([{"Type":1)", "not valid JSON"},
                      Refusal{"Nul", std::string("[]\0x", 4), "NUL"},
                      Refusal{"DeepNesting", Nested(100000), "deeper than 64 levels"},
                      Refusal{"HugeList",
                              "[" +
                                  [] {
                                      // Starts with one element and the loop adds MaxListLength
                                      // more, so the list is exactly one over the limit: 10001
                                      // elements for a limit of 10000.
                                      std::string s = "{}";
                                      for (std::size_t i = 0; i < DesktopJsonContext::MaxListLength; ++i) s += ",{}";
                                      return s;
                                  }() +
                                  "]",
                              "more than 10000 elements"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DesktopJsonContextTest, OtherRecordsRefuseWrongTypes) {
    // A flag has no empty state, so null is refused here, unlike for Color or Overlays. The number
    // 1 doesn't pass for true either.
    EXPECT_THROW((void)Json().WindowBounds.Deserialize(R"({"Maximized":null})"), JsonFormatError);
    EXPECT_THROW((void)Json().WindowBounds.Deserialize(R"({"Maximized":1})"), JsonFormatError);
    // A wrong type inside one list element fails the whole read; the element isn't dropped the way
    // a null element of a list is.
    EXPECT_THROW((void)Json().IndicatorPrefs.Deserialize(R"({"Overlays":[{"Std":"2"}]})"), JsonFormatError);
    EXPECT_THROW((void)Json().IndicatorPrefs.Deserialize(R"({"Oscillators":{}})"), JsonFormatError);
    EXPECT_THROW((void)Json().IndicatorPrefs.Deserialize(R"([])"), JsonFormatError);
}

// JSON has no number form for NaN or infinity. Writing therefore throws, with ArgumentError
// because the fault lies in the record passed in, whereas JsonFormatError reports text that can't
// be read.
TEST(DesktopJsonContextTest, WritingANonFiniteNumberFails) {
    ChartDrawing d;
    d.P1 = std::numeric_limits<double>::quiet_NaN();
    EXPECT_THROW((void)Json().ChartDrawing.Serialize(d), ArgumentError);
    d.P1 = std::numeric_limits<double>::infinity();
    EXPECT_THROW((void)Json().ChartDrawing.Serialize(d), ArgumentError);
}

}  // namespace
}  // namespace tavlin::testing
