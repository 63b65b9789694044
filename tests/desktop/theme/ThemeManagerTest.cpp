/*
 * Checks how a theme name, an accent and a strength become the colours the application reads, and
 * how they are stored and loaded. ThemeManager keeps its state in statics, so the fixture resets
 * it around each test and captures its log. ApplyTheme writes the palette and the accent keys,
 * SetAccentStrength and ReapplyAccent rewrite the accent part, and GetColor and GetBrush read the
 * result. Front-door scopes put a separate dark set in front of GetBrush. The last test covers the
 * colour parser on its own.
 */
#include "desktop/theme/ThemeManager.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <string>

#include "client_core/logging/Logger.h"
#include "core/errors/Errors.h"
#include "desktop/theme/ThemeColor.h"
#include "tavlin_testing/CapturedLog.h"
#include "tavlin_testing/InMemoryLocalStorage.h"

namespace tavlin::testing {
namespace {

// Colours are compared as #AARRGGBB text, so a failed check prints both in the form the tables
// use.
std::string Text(const QColor& colour) { return ThemeColor::ToText(colour).toStdString(); }

// Reads entries stored as plain colours, which GetColor refuses because it accepts brushes only. A
// missing key or another kind gives a marker text, so the comparison fails with a readable message
// instead of an exception.
std::string ColourEntry(std::string_view key) {
    const auto* value = ThemeManager::Resources().Find(key);
    if (value == nullptr || !std::holds_alternative<QColor>(*value)) {
        return "<not a colour>";
    }
    return Text(std::get<QColor>(*value));
}

class ThemeManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto [sink, logger] = CapturedLog::Make("test");
        log_ = sink;
        // The reset comes before the logger is set, so the log starts with what the test itself
        // causes.
        ThemeManager::ResetToDefaults();
        ThemeManager::SetLogger(logger);
    }
    void TearDown() override {
        // The static logger would otherwise outlive the test and keep pointing at its log.
        ThemeManager::SetLogger(Logger());
        ThemeManager::ResetToDefaults();
    }
    std::shared_ptr<CapturedLog> log_;
};

// Expected shades worked out by hand from the accent rules (truncate, clamp, alpha kept).
struct AccentCase {
    const char* accent;
    // 0 darkens the accent, 1 leaves it as it is and 2 brightens it.
    int strength;
    // Brand, BrandHover, BrandPressed, Light1, Light2, Light3, Dark1, Dark2, Dark3
    std::array<const char*, 9> shades;
};

// The rows fit simple factors. For #0077EE at strength 0, Brand is 0.82 of each channel: 119
// becomes 97 (61) and 238 becomes 195 (C3). At strength 2 the factor is 1.18, so 119 becomes 140
// (8C) and 238 is clamped to 255. The other shades start from Brand, not from the accent: hover
// moves 13% towards white, pressed takes 0.82 again, the light shades move 15, 30 and 45% towards
// white, and the dark ones keep 0.85, 0.70 and 0.55.
const AccentCase accentCases[] = {
    {"#0077EE",
     0,
     {"#FF0061C3", "#FF2175CA", "#FF004F9F", "#FF2678CC", "#FF4C90D5", "#FF72A8DE", "#FF0052A5", "#FF004388",
      "#FF00356B"}},
    {"#0077EE",
     1,
     {"#FF0077EE", "#FF2188F0", "#FF0061C3", "#FF268BF0", "#FF4C9FF3", "#FF72B4F5", "#FF0065CA", "#FF0053A6",
      "#FF004182"}},
    {"#0077EE",
     2,
     {"#FF008CFF", "#FF219AFF", "#FF0072D1", "#FF269DFF", "#FF4CAEFF", "#FF72BFFF", "#FF0077D8", "#FF0062B2",
      "#FF004D8C"}},
    {"#00B894",
     0,
     {"#FF009679", "#FF21A38A", "#FF007B63", "#FF26A58D", "#FF4CB5A1", "#FF72C5B5", "#FF007F66", "#FF006954",
      "#FF005242"}},
    {"#00B894",
     1,
     {"#FF00B894", "#FF21C1A1", "#FF009679", "#FF26C2A4", "#FF4CCDB4", "#FF72D7C4", "#FF009C7D", "#FF008067",
      "#FF006551"}},
    {"#00B894",
     2,
     {"#FF00D9AE", "#FF21DDB8", "#FF00B18E", "#FF26DEBA", "#FF4CE4C6", "#FF72EAD2", "#FF00B893", "#FF009779",
      "#FF00775F"}},
    {"#6D4AFF",
     0,
     {"#FF593CD1", "#FF6E55D6", "#FF4831AB", "#FF7159D7", "#FF8A76DE", "#FFA393E5", "#FF4B33B1", "#FF3E2A92",
      "#FF302172"}},
    {"#6D4AFF",
     1,
     {"#FF6D4AFF", "#FF7F61FF", "#FF593CD1", "#FF8265FF", "#FF9880FF", "#FFAE9BFF", "#FF5C3ED8", "#FF4C33B2",
      "#FF3B288C"}},
    {"#6D4AFF",
     2,
     {"#FF8057FF", "#FF906CFF", "#FF6847D1", "#FF9370FF", "#FFA689FF", "#FFB9A2FF", "#FF6C49D8", "#FF593CB2",
      "#FF462F8C"}},
    {"#F59E0B",
     0,
     {"#FFC88109", "#FFCF9128", "#FFA46907", "#FFD0932D", "#FFD8A652", "#FFE0B977", "#FFAA6D07", "#FF8C5A06",
      "#FF6E4604"}},
    {"#F59E0B",
     1,
     {"#FFF59E0B", "#FFF6AA2A", "#FFC88109", "#FFF6AC2F", "#FFF8BB54", "#FFF9C978", "#FFD08609", "#FFAB6E07",
      "#FF865606"}},
    {"#F59E0B",
     2,
     {"#FFFFBA0C", "#FFFFC22B", "#FFD19809", "#FFFFC430", "#FFFFCE54", "#FFFFD979", "#FFD89E0A", "#FFB28208",
      "#FF8C6606"}},
    {"#EC4899",
     0,
     {"#FFC13B7D", "#FFC9548D", "#FF9E3066", "#FFCA5890", "#FFD375A4", "#FFDC93B7", "#FFA4326A", "#FF872957",
      "#FF6A2044"}},
    {"#EC4899",
     1,
     {"#FFEC4899", "#FFEE5FA6", "#FFC13B7D", "#FFEE63A8", "#FFF17EB7", "#FFF49AC6", "#FFC83D82", "#FFA5326B",
      "#FF812754"}},
    {"#EC4899",
     2,
     {"#FFFF54B4", "#FFFF6ABD", "#FFD14493", "#FFFF6DBF", "#FFFF87CA", "#FFFFA0D5", "#FFD84799", "#FFB23A7D",
      "#FF8C2E63"}},
};

TEST_F(ThemeManagerTest, AccentKeysFollowAccentStrengthAndThemeForEveryPreset) {
    for (const char* theme : {"Dark", "Light"}) {
        const bool light = std::string(theme) == "Light";
        for (const AccentCase& c : accentCases) {
            SCOPED_TRACE(std::string(theme) + " " + c.accent + " strength " + std::to_string(c.strength));
            // The strength is set first so that ApplyTheme derives the shades from the new accent
            // and strength together.
            ThemeManager::SetAccentStrength(c.strength);
            ThemeManager::ApplyTheme(theme, c.accent);
            const std::string a = c.shades[0];
            // Swaps the alpha and keeps the colour: "#FF0061C3" without its first three
            // characters, behind "#40", gives "#400061C3".
            const auto alpha = [&](const char* prefix) { return prefix + a.substr(3); };
            EXPECT_EQ(Text(ThemeManager::GetColor("Brand")), a);
            EXPECT_EQ(Text(ThemeManager::GetColor("BrandHover")), c.shades[1]);
            EXPECT_EQ(Text(ThemeManager::GetColor("BrandPressed")), c.shades[2]);
            EXPECT_EQ(Text(ThemeManager::GetColor("BrandFill")), alpha("#40"));
            EXPECT_EQ(Text(ThemeManager::GetColor("TooltipBorder")), alpha("#80"));
            // Among these translucent keys, this is the one whose alpha depends on the theme as
            // well.
            EXPECT_EQ(Text(ThemeManager::GetColor("SelectedPill")), alpha(light ? "#22" : "#33"));
            EXPECT_EQ(Text(ThemeManager::GetColor("BrandHoverWash")), alpha("#22"));
            EXPECT_EQ(Text(ThemeManager::GetColor("BrandTintHover")), alpha("#26"));
            EXPECT_EQ(Text(ThemeManager::GetColor("BrandTintPressed")), alpha("#3D"));
            // The system accent entries are plain colours rather than brushes, hence the other
            // helper.
            EXPECT_EQ(ColourEntry("SystemAccentColor"), a);
            EXPECT_EQ(ColourEntry("SystemAccentColorLight1"), c.shades[3]);
            EXPECT_EQ(ColourEntry("SystemAccentColorLight2"), c.shades[4]);
            EXPECT_EQ(ColourEntry("SystemAccentColorLight3"), c.shades[5]);
            EXPECT_EQ(ColourEntry("SystemAccentColorDark1"), c.shades[6]);
            EXPECT_EQ(ColourEntry("SystemAccentColorDark2"), c.shades[7]);
            EXPECT_EQ(ColourEntry("SystemAccentColorDark3"), c.shades[8]);
            // Hovered and pressed switches keep the plain Brand colour; they do not take
            // BrandHover or BrandPressed.
            for (const char* key :
                 {"ToggleSwitchFillOn", "ToggleSwitchFillOnPointerOver", "ToggleSwitchFillOnPressed",
                  "ToggleSwitchStrokeOn", "ToggleSwitchStrokeOnPointerOver", "ToggleSwitchStrokeOnPressed"}) {
                EXPECT_EQ(Text(ThemeManager::GetColor(key)), a) << key;
            }
        }
    }
}

TEST_F(ThemeManagerTest, PalettesWashesAndTextBoxesFollowTheTheme) {
    struct Case {
        const char* theme;
        const std::array<PaletteEntry, 15>* palette;
        const char* wash;
        const char* washStrong;
        const char* inputFill;
        bool lightVariant;
    };
    const Case cases[] = {
        {"Dark", &ThemePalettes::Dark(), "#990F0F0F", "#CC0F0F0F", "#FF333333", false},
        {"Light", &ThemePalettes::Light(), "#99FFFFFF", "#CCFFFFFF", "#FFE0E3E8", true},
        // Only the exact text selects the light palette.
        {"light", &ThemePalettes::Dark(), "#990F0F0F", "#CC0F0F0F", "#FF333333", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theme);
        ThemeManager::ApplyTheme(c.theme, "#0077EE");
        // The name is kept as given, so "light" is reported back even though it selects the dark
        // palette.
        EXPECT_EQ(ThemeManager::CurrentTheme(), c.theme);
        EXPECT_EQ(ThemeManager::IsLightVariant(), c.lightVariant);
        for (const PaletteEntry& entry : *c.palette) {
            // The parse result is dereferenced, so a palette entry must hold a readable colour.
            EXPECT_EQ(ThemeManager::GetColor(entry.Key), *ThemeColor::Parse(entry.Colour)) << entry.Key;
        }
        EXPECT_EQ(Text(ThemeManager::GetColor("ChartBgWash")), c.wash);
        EXPECT_EQ(Text(ThemeManager::GetColor("ChartBgWashStrong")), c.washStrong);
        // Text box fills are not palette entries but a group of keys that share one fill per
        // theme.
        for (std::string_view key : ThemePalettes::TextControlKeys()) {
            EXPECT_EQ(Text(ThemeManager::GetColor(key)), c.inputFill) << key;
        }
    }
}

TEST_F(ThemeManagerTest, ChangesRecolourTheBrushesHandedOutEarlier) {
    const ThemeBrush markupDefault = ThemeManager::GetBrush("TextPrimary");
    // Before a theme is applied, the brush is the fixed default from the markup. The first
    // ApplyTheme puts a mutable brush in its place, and from then on changes recolour that same
    // brush.
    EXPECT_FALSE(markupDefault.IsMutable());
    ThemeManager::ApplyTheme("Dark", "#0077EE");
    const ThemeBrush text = ThemeManager::GetBrush("TextPrimary");
    const ThemeBrush brand = ThemeManager::GetBrush("Brand");
    EXPECT_TRUE(text.IsMutable());
    EXPECT_FALSE(text.SameAs(markupDefault));

    // The spy starts after the first ApplyTheme. The second rewrites many keys but must announce
    // itself once, so that listeners do not redraw for each key.
    QSignalSpy changed(&ThemeManager::Notifier(), &ThemeNotifier::ThemeChanged);
    ThemeManager::ApplyTheme("Light", "#EC4899");
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(Text(text.Color()), "#FF1A1D21");
    // The strength is still the default 2: 72 x 1.18 gives 84 (54), and the red channel is clamped
    // at 255.
    EXPECT_EQ(Text(brand.Color()), "#FFFF54B4");
    // The key still holds the very brush handed out earlier, which is why widgets that kept it
    // show the new colour without asking again.
    EXPECT_TRUE(ThemeManager::GetBrush("TextPrimary").SameAs(text));
    // Changing the strength recolours at once, without another ApplyTheme.
    ThemeManager::SetAccentStrength(1);
    EXPECT_EQ(Text(brand.Color()), "#FFEC4899");
    // The markup's default stays what it was: it was replaced, not recoloured.
    EXPECT_EQ(Text(markupDefault.Color()), "#FFF5F5DC");
    // Amber comes from the markup and is never written by the theme.
    EXPECT_EQ(Text(ThemeManager::GetColor("Amber")), "#FFF59E0B");
}

TEST_F(ThemeManagerTest, StrengthIsClampedAndReapplied) {
    const std::pair<int, const char*> cases[] = {
        {-5, "#FF0061C3"}, {0, "#FF0061C3"}, {1, "#FF0077EE"}, {2, "#FF008CFF"}, {9, "#FF008CFF"}};
    ThemeManager::ApplyTheme("Dark", "#0077EE");
    // The theme is applied only once, above; each new strength has to recalculate Brand by itself.
    // Values outside 0 to 2 act like the nearest end.
    for (const auto& [strength, brand] : cases) {
        ThemeManager::SetAccentStrength(strength);
        EXPECT_EQ(ThemeManager::AccentStrength(), std::clamp(strength, 0, 2));
        EXPECT_EQ(Text(ThemeManager::GetColor("Brand")), brand) << strength;
    }
}

TEST_F(ThemeManagerTest, FrontDoorScopesAnswerFromTheDarkDefaultSetUntilEnded) {
    ThemeManager::ApplyTheme("Light", "#EC4899");
    // Only the difference in depth is checked, so the test does not assume that it starts at zero.
    const int before = ThemeManager::FrontDoorDepth();
    {
        ScopeEnd scope = ThemeManager::BeginFrontDoor();
        EXPECT_EQ(Text(ThemeManager::GetBrush("TextPrimary").Color()), "#FFF5F5DC");
        // The front door uses the default accent #0077EE at strength 2, not the pink applied
        // above.
        EXPECT_EQ(Text(ThemeManager::GetBrush("Brand").Color()), "#FF008CFF");
        // Keys the front door does not hold come from the application, and GetColor never looks there.
        EXPECT_EQ(Text(ThemeManager::GetBrush("ChartBgWash").Color()), "#99FFFFFF");
        EXPECT_EQ(Text(ThemeManager::GetColor("TextPrimary")), "#FF1A1D21");
        scope.Dispose();
        // Ending a scope twice must lower the depth once. The destructor then runs on an already
        // ended scope, and the check after the block shows that this changes nothing either.
        scope.Dispose();
        EXPECT_EQ(ThemeManager::FrontDoorDepth(), before);
    }
    EXPECT_EQ(ThemeManager::FrontDoorDepth(), before);
    EXPECT_EQ(Text(ThemeManager::GetBrush("TextPrimary").Color()), "#FF1A1D21");
}

TEST_F(ThemeManagerTest, FreshFrontDoorSetSharesOneToggleBrush) {
    const ThemeResources set(ThemeManager::FrontDoor());
    // The lookup dereferences the result and expects a brush, so it suits only keys the set is
    // known to hold.
    const auto brush = [&](std::string_view key) { return std::get<ThemeBrush>(*set.Find(key)); };
    EXPECT_TRUE(brush("ToggleSwitchFillOn").SameAs(brush("ToggleSwitchStrokeOnPressed")));
    // Alpha 33 is the dark theme's value for this key, over the default Brand.
    EXPECT_EQ(Text(brush("SelectedPill").Color()), "#33008CFF");
    EXPECT_EQ(Text(brush("PageBg").Color()), "#FF0F0F0F");
    // The missing wash is what makes GetBrush fall back to the application inside a scope.
    EXPECT_FALSE(set.Contains("ChartBgWash"));
    EXPECT_FALSE(set.Contains("TextControlBackground"));
}

TEST_F(ThemeManagerTest, ReapplyAccentRewritesOnlyTheAccentKeys) {
    ThemeManager::SetAccentStrength(0);
    ThemeManager::ApplyTheme("Light", "#6D4AFF");
    // `true` takes the default accent at its default strength and ignores the stored choice: Brand
    // becomes #008CFF although the accent is #6D4AFF at strength 0.
    ThemeManager::ReapplyAccent(true);
    EXPECT_EQ(Text(ThemeManager::GetColor("Brand")), "#FF008CFF");
    // The theme itself stays in force, so the pill keeps the light theme's alpha 22 and the page
    // its light background.
    EXPECT_EQ(Text(ThemeManager::GetColor("SelectedPill")), "#22008CFF");
    EXPECT_EQ(Text(ThemeManager::GetColor("PageBg")), "#FFF4F5F7");
    // The user's accent is not overwritten, which lets `false` bring it back below.
    EXPECT_EQ(ThemeManager::CurrentAccent(), "#6D4AFF");
    ThemeManager::ReapplyAccent(false);
    EXPECT_EQ(Text(ThemeManager::GetColor("Brand")), "#FF593CD1");
}

TEST_F(ThemeManagerTest, ScoreColourThresholds) {
    ThemeManager::ApplyTheme("Dark", "#0077EE");
    // The limits belong to the upper band: 40 is already amber and 70 already green.
    const std::pair<double, const char*> cases[] = {{0, "AccentRed"}, {39.99, "AccentRed"}, {40, "Amber"},
                                                    {69.99, "Amber"}, {70, "AccentGreen"},  {100, "AccentGreen"}};
    for (const auto& [score, key] : cases) {
        EXPECT_EQ(ThemeManager::ScoreColor(score), ThemeManager::GetColor(key)) << score;
    }
}

TEST_F(ThemeManagerTest, UnknownKeysAndWrongKindsFailLoudly) {
    EXPECT_THROW(ThemeManager::GetColor("NoSuchKey"), InvalidOperationError);
    EXPECT_THROW(ThemeManager::GetBrush("NoSuchKey"), InvalidOperationError);
    // This key exists but holds a plain colour, so the wrong kind fails just as a missing key
    // does.
    EXPECT_THROW(ThemeManager::GetColor("SystemAccentColor"), InvalidOperationError);
    EXPECT_THROW(ThemeManager::GetNumber("PageBg"), InvalidOperationError);
    // Brand is calculated from the accent and has no palette entry.
    EXPECT_THROW(ThemeManager::PaletteBrush("Brand"), InvalidOperationError);
    EXPECT_EQ(ThemeManager::GetNumber("ToolTipFontSize"), 14.0);
    // No theme has been applied here, so the base is the markup's default text colour.
    EXPECT_EQ(Text(ThemeManager::GetColorWithAlpha("TextPrimary", 0x40)), "#40F5F5DC");
}

TEST_F(ThemeManagerTest, PaletteBrushIsAlwaysTheDarkColourAndNewEachTime) {
    ThemeManager::ApplyTheme("Light", "#0077EE");
    const ThemeBrush first = ThemeManager::PaletteBrush("TextPrimary");
    EXPECT_EQ(Text(first.Color()), "#FFF5F5DC");
    // A separate brush on each call means a caller's brush is not shared with another's.
    EXPECT_FALSE(first.SameAs(ThemeManager::PaletteBrush("TextPrimary")));
}

TEST_F(ThemeManagerTest, StoredSettingsLoadWithTheirFallbacks) {
    struct Case {
        // An empty optional means that the key is not written to the store at all.
        std::optional<std::string> theme, accent, strength;
        const char* wantTheme;
        const char* wantAccent;
        int wantStrength;
        int warnings;
    };
    // A missing setting takes its default silently, while an unusable one takes it with one
    // warning and leaves the other settings alone: a bad accent still loads "Light". Strength
    // allows spaces and a plus sign. A whole number out of range is clamped with a warning, so -3
    // gives 0, while text, fractions and numbers too large for an int end at 2.
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, "Dark", "#0077EE", 2, 0},
        {"Light", "#EC4899", "0", "Light", "#EC4899", 0, 0},
        {"Dark", "#00B894", " 1 ", "Dark", "#00B894", 1, 0},
        {"Dark", "#00B894", "+1", "Dark", "#00B894", 1, 0},
        {"Dark", "#0077EE", "7", "Dark", "#0077EE", 2, 1},
        {"Dark", "#0077EE", "-3", "Dark", "#0077EE", 0, 1},
        {"Dark", "#0077EE", "abc", "Dark", "#0077EE", 2, 1},
        {"Dark", "#0077EE", "1.5", "Dark", "#0077EE", 2, 1},
        {"Dark", "#0077EE", "99999999999", "Dark", "#0077EE", 2, 1},
        {"Sepia", "#0077EE", "2", "Dark", "#0077EE", 2, 1},
        {"Light", "not a colour", "2", "Light", "#0077EE", 2, 1},
        {"Light", "#12345", "2", "Light", "#0077EE", 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theme.value_or("-") + " / " + c.accent.value_or("-") + " / " + c.strength.value_or("-"));
        // The statics carry over between rows, so each starts from the defaults. The reset must
        // leave the captured logger in place, since the warning counts below depend on it.
        ThemeManager::ResetToDefaults();
        log_->Clear();
        InMemoryLocalStorage store;
        if (c.theme) store.Set("ui_theme", c.theme);
        if (c.accent) store.Set("ui_accent", c.accent);
        if (c.strength) store.Set("ui_accent_strength", c.strength);
        ThemeManager::LoadThemeSettings(store);
        EXPECT_EQ(ThemeManager::CurrentTheme(), c.wantTheme);
        EXPECT_EQ(ThemeManager::CurrentAccent(), c.wantAccent);
        EXPECT_EQ(ThemeManager::AccentStrength(), c.wantStrength);
        EXPECT_EQ(log_->Count(LogLevel::Warning, "ThemeManager"), static_cast<std::size_t>(c.warnings));
    }
}

TEST_F(ThemeManagerTest, BadStoredAccentIsNotWrittenBack) {
    InMemoryLocalStorage store;
    store.Set("ui_accent", "#GG0000");
    ThemeManager::LoadThemeSettings(store);
    EXPECT_EQ(Text(ThemeManager::GetColor("Brand")), "#FF008CFF");
    // The warning has to quote the rejected text, so that a user's log shows what was stored.
    EXPECT_EQ(log_->Count(LogLevel::Warning, "#GG0000"), 1u);
    ThemeManager::SaveThemeSettings(store);
    // Loading replaced the bad value in memory with the default, and saving writes that default
    // over it.
    EXPECT_EQ(store.Get("ui_accent", ""), "#0077EE");
}

TEST_F(ThemeManagerTest, SaveWritesTheThreeSettingsInOrder) {
    ThemeManager::SetAccentStrength(0);
    ThemeManager::ApplyTheme("Light", "#F59E0B");
    InMemoryLocalStorage store;
    ThemeManager::SaveThemeSettings(store);
    // The list must match exactly: three writes, no key twice, theme first.
    EXPECT_EQ(store.Writes(), (std::vector<std::string>{"ui_theme", "ui_accent", "ui_accent_strength"}));
    EXPECT_EQ(store.Get("ui_theme", ""), "Light");
    EXPECT_EQ(store.Get("ui_accent", ""), "#F59E0B");
    EXPECT_EQ(store.Get("ui_accent_strength", ""), "0");

    // After the reset, the colours below can come only from the store. 245 x 0.82 gives 200, the
    // C8 in Brand, so the saved strength 0 was read back too.
    ThemeManager::ResetToDefaults();
    ThemeManager::LoadThemeSettings(store);
    EXPECT_EQ(Text(ThemeManager::GetColor("Brand")), "#FFC88109");
    EXPECT_EQ(Text(ThemeManager::GetColor("PageBg")), "#FFF4F5F7");
}

TEST(ThemeColorTest, ParsesTheHexForms) {
    // Short forms double each digit, so F0A becomes FF00AA. With four or eight digits the first
    // part is the alpha; without it the colour is opaque.
    const std::pair<const char*, const char*> good[] = {{"#0077EE", "#FF0077EE"},
                                                        {"#0077ee", "#FF0077EE"},
                                                        {"#1AFFFFFF", "#1AFFFFFF"},
                                                        {"#F0A", "#FFFF00AA"},
                                                        {"#8F0A", "#88FF00AA"}};
    for (const auto& [text, want] : good) {
        // The assertion stops the test before an empty result is dereferenced on the next line.
        ASSERT_TRUE(ThemeColor::Parse(std::string_view(text))) << text;
        EXPECT_EQ(Text(*ThemeColor::Parse(std::string_view(text))), want) << text;
    }
    // Five and seven digits, a missing #, a trailing space and colour names are refused rather
    // than guessed at.
    for (const char* bad : {"", "#", "0077EE", "#0077E", "#0077EEF", "#GG0000", "#0077EE ", "Blue"}) {
        EXPECT_FALSE(ThemeColor::Parse(std::string_view(bad))) << bad;
    }
    // As a QString this has six characters after the #, so the length fits and the accented letter
    // itself must be refused. In UTF-8 it would take two bytes and fail by length alone.
    EXPECT_FALSE(ThemeColor::Parse(QStringLiteral("#00é7EE")));
}

}  // namespace
}  // namespace tavlin::testing
