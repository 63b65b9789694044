// The window's small builders: sign colours, the filter box, the option menu, the swatch picker, hover
// looks, the trash button and opening addresses.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEnterEvent>
#include <QTest>
#include <QUrl>
#include <memory>

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/theme/IconView.h"
#include "desktop/theme/ThemeManager.h"
#include "tavlin_testing/CapturedLog.h"
#include "tavlin_testing/InMemoryLocalStorage.h"
#include "tests/desktop/Views/WindowHarness.h"

namespace tavlin::testing {
namespace {

// The event is sent straight to the widget, so its handlers have run when this returns and the
// real pointer plays no part. The point (1, 1) lies just inside the widget and is also mapped to
// the screen.
void Enter(QWidget* w) {
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)));
    QApplication::sendEvent(w, &enter);
}
void Leave(QWidget* w) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w, &leave);
}

class UiKitTest : public ::testing::Test {
protected:
    // The theme is static state shared by the whole process, so it is reset before and after each
    // test.
    void SetUp() override { ThemeManager::ResetToDefaults(); }
    void TearDown() override { ThemeManager::ResetToDefaults(); }
};

// The limit itself counts as neutral: 1e-9 keeps the secondary text colour and 1.1e-9 turns green,
// with the same on the negative side. Tiny remainders of floating-point sums therefore don't
// colour a value that is zero to the reader.
TEST_F(UiKitTest, SignBrushIsNeutralWithinOneBillionth) {
    const std::vector<std::pair<double, std::string>> cases{
        {1e-9, "TextSecondary"}, {-1e-9, "TextSecondary"}, {0.0, "TextSecondary"}, {-0.0, "TextSecondary"},
        {1.1e-9, "AccentGreen"}, {-1.1e-9, "AccentRed"},   {42.0, "AccentGreen"},  {-3.5, "AccentRed"},
    };
    for (const auto& [value, key] : cases) {
        EXPECT_EQ(UiKit::SignBrush(value).Key(), key) << value;
    }
    EXPECT_EQ(UiKit::SecondaryTextBrush().Key(), "TextSecondary");
    EXPECT_EQ(UiKit::ErrorTextBrush().Key(), "AccentRed");
    EXPECT_EQ(UiKit::ThemeColor("Brand"), ThemeManager::GetColor("Brand"));
}

TEST_F(UiKitTest, SearchBoxTogglesClearsAndColoursItsIcon) {
    QWidget host;
    auto* box = new TextBox(&host);
    auto* icon = new Path(QPainterPath(), 24, &host);
    icon->Stroke("TextSecondary");
    box->hide();
    host.show();

    // Closing a hidden box leaves the icon as it was.
    icon->Stroke("AccentGreen");
    UiKit::CloseSearchBox(box, icon);
    EXPECT_EQ(icon->StrokeKey(), "AccentGreen");

    // Opening shows the box and strokes the icon in the brand colour; the second toggle hides the
    // box, empties it and puts the icon back to the secondary colour. An old filter text would
    // otherwise keep working out of sight.
    UiKit::ToggleSearchBox(box, icon);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(icon->StrokeKey(), "Brand");
    box->setText("btc");
    UiKit::ToggleSearchBox(box, icon);
    EXPECT_TRUE(box->isHidden());
    EXPECT_EQ(box->text(), "");
    EXPECT_EQ(icon->StrokeKey(), "TextSecondary");

    // The icon is optional when toggling, so here the box opens without one, and CloseSearchBox
    // still has to hide and empty it.
    UiKit::ToggleSearchBox(box);
    box->setText("eth");
    UiKit::CloseSearchBox(box, icon);
    EXPECT_TRUE(box->isHidden());
    EXPECT_EQ(box->text(), "");
}

TEST_F(UiKitTest, GroupedMenuSeparatesNonEmptySectionsAndClosesBeforeTheAction) {
    QWidget anchor;
    anchor.resize(40, 20);
    anchor.show();
    std::vector<std::string> ran;
    // The "Score" action captures this variable by reference, because the menu exists only after
    // ShowGroupedMenu has been given the sections. It must be assigned before a row is clicked.
    Flyout* menu = nullptr;
    // Starts as true, so the last check fails if the action never runs as well as if the menu is
    // still open when it does.
    bool openWhenRun = true;
    const std::vector<UiKit::MenuSection> sections{
        {std::nullopt, {}},
        {QString("Sort"),
         {{"Name", [&] { ran.push_back("name"); }, true},
          {"Score",
           [&] {
               openWhenRun = menu->isVisible();
               ran.push_back("score");
           }}}},
        {std::nullopt, {{"Reset", [&] { ran.push_back("reset"); }}}},
    };
    menu = UiKit::ShowGroupedMenu(&anchor, sections);
    EXPECT_EQ(menu->PlacementMode(), Flyout::Placement::BottomEdgeAlignedRight);
    // No separator above the second section, since everything before it was empty; one above the third.
    EXPECT_EQ(menu->findChildren<Border*>("MenuSeparator").size(), 1u);
    // The rows come in section order: "Name" is 0 and marked as selected, "Score" is 1 and "Reset"
    // is 2. The count is asserted because the lines below index into the list.
    const auto rows = menu->findChildren<Border*>("MenuItem");
    ASSERT_EQ(rows.size(), 3u);

    // The selected row: tinted at rest, hover wash while the pointer is over it, back to the tint after.
    const ColorRef tint = rows[0]->BackgroundRef();
    EXPECT_EQ(tint.Key(), "");
    // 0x26 is 38 of 255, about 15 percent opacity.
    EXPECT_EQ(tint.Resolve().alpha(), 0x26);
    Enter(rows[0]);
    EXPECT_EQ(rows[0]->BackgroundRef().Key(), "BrandHoverWash");
    Leave(rows[0]);
    EXPECT_EQ(rows[0]->BackgroundRef().Resolve(), tint.Resolve());
    // A row that isn't selected has no tint to return to, so after the pointer leaves it is fully
    // transparent.
    Enter(rows[1]);
    Leave(rows[1]);
    EXPECT_EQ(rows[1]->BackgroundRef().Resolve().alpha(), 0);

    QTest::mouseClick(rows[1], Qt::LeftButton);
    EXPECT_EQ(ran, std::vector<std::string>{"score"});
    EXPECT_FALSE(openWhenRun);
}

// A swatch without a colour stands for the accent: it is painted with the brand colour, ringed
// when the current colour is absent, and reported to the callback as an absent value.
TEST_F(UiKitTest, SwatchPickerMarksTheCurrentColourIgnoringCase) {
    QWidget anchor;
    anchor.show();
    std::vector<std::optional<QString>> picked;
    const std::vector<UiKit::ColourSwatch> swatches{
        {std::nullopt, QString("Accent")}, {QString("#ff6b6b"), std::nullopt}, {QString("#22c55e"), std::nullopt}};
    // Returns the positions of the cells whose border has the primary text colour, which is how
    // the current choice is marked. A list rather than one index also shows a second ring or none.
    const auto ringed = [](Flyout* flyout) {
        std::vector<int> marked;
        const auto cells = flyout->findChildren<Border*>("Swatch");
        for (int i = 0; i < cells.size(); ++i) {
            if (cells[i]->BorderBrushRef().Key() == "TextPrimary") marked.push_back(i);
        }
        return marked;
    };
    // The current colour is in capitals and the swatch in small letters, yet the swatch at
    // position 1 must be ringed.
    Flyout* upper = UiKit::ShowSwatchFlyout(
        &anchor, swatches, QString("#FF6B6B"), [&](std::optional<QString> c) { picked.push_back(c); },
        Flyout::Placement::BottomEdgeAlignedLeft, 200);
    EXPECT_EQ(ringed(upper), std::vector<int>{1});
    EXPECT_EQ(upper->findChildren<Border*>("Swatch")[0]->BackgroundRef().Key(), "Brand");
    QTest::mouseClick(upper->findChildren<Border*>("Swatch")[0], Qt::LeftButton);
    EXPECT_EQ(picked, std::vector<std::optional<QString>>{std::nullopt});
    EXPECT_FALSE(upper->isVisible());

    // Nothing is clicked here, so an empty callback is enough and the flyout has to be hidden by
    // hand.
    Flyout* accent =
        UiKit::ShowSwatchFlyout(&anchor, swatches, std::nullopt, {}, Flyout::Placement::BottomEdgeAlignedLeft, 200);
    EXPECT_EQ(ringed(accent), std::vector<int>{0});
    accent->hide();
}

TEST_F(UiKitTest, HoverLooksFollowTheSelectionAtEveryEvent) {
    Border card;
    card.Background("PaneBg");
    bool selected = true;
    // The predicate is asked at each event, not once when wired: the test flips the variable it
    // captures and the same card changes its behaviour without being wired again.
    UiKit::WireHover(&card, [&selected] { return selected; });
    // Entering a selected card leaves its background alone. Leaving paints the selected look,
    // which is also how a card chosen while under the pointer gets its pill.
    Enter(&card);
    EXPECT_EQ(card.BackgroundRef().Key(), "PaneBg");
    Leave(&card);
    EXPECT_EQ(card.BackgroundRef().Key(), "SelectedPill");
    selected = false;
    Enter(&card);
    EXPECT_EQ(card.BackgroundRef().Key(), "BrandHoverWash");
    // With the selection gone, leaving clears the background to transparent; the "PaneBg" set at
    // the start doesn't come back.
    Leave(&card);
    EXPECT_EQ(card.BackgroundRef().Resolve().alpha(), 0);

    TextBlock link("Terms");
    UiKit::UnderlineOnHover(&link);
    Enter(&link);
    EXPECT_TRUE(link.font().underline());
    Leave(&link);
    EXPECT_FALSE(link.font().underline());
}

TEST_F(UiKitTest, TrashIconStrokesByMutedAndHover) {
    struct Case {
        bool muted;
        QColor resting;
        QColor hover;
    };
    // A muted icon rests in the secondary colour and turns to the theme's red on hover. One that
    // is not muted is red already, so its hover is a fixed lighter red.
    const std::vector<Case> cases{
        {true, ThemeManager::GetColor("TextSecondary"), ThemeManager::GetColor("AccentRed")},
        {false, ThemeManager::GetColor("AccentRed"), QColor("#FF6B6B")},
    };
    for (const Case& c : cases) {
        // The icon is built without a parent, so the unique_ptr owns it and frees it after each
        // case.
        std::unique_ptr<Border> trash(UiKit::BuildTrashIcon(c.muted, "Delete", 15, 2.24, 2));
        auto* glyph = trash->findChild<IconView*>();
        // A fatal check, since the lines below dereference the glyph.
        ASSERT_NE(glyph, nullptr);
        EXPECT_EQ(trash->toolTip(), "Delete");
        EXPECT_EQ(glyph->Content()[0].Stroke->Color(), c.resting);
        EXPECT_DOUBLE_EQ(*glyph->Content()[0].StrokeThickness, 2.24);
        Enter(trash.get());
        EXPECT_EQ(glyph->Content()[0].Stroke->Color(), c.hover);
        Leave(trash.get());
        EXPECT_EQ(glyph->Content()[0].Stroke->Color(), c.resting);
    }
}

TEST_F(UiKitTest, OpenUrlHandsOnlyWebAndMailAddressesToTheSystem) {
    InMemoryLocalStorage store;
    auto windowOwner = OwnedWindow(store);
    MainWindow& window = *windowOwner;
    auto [sink, log] = CapturedLog::Make("MainWindow");
    std::vector<QUrl> opened;
    bool systemSays = true;
    // This function takes the place of the system's opener: it records each address and returns
    // what systemSays holds, so no browser or mail program starts and a refusal can be played.
    UiKit kit(window, log, [&](const QUrl& url) {
        opened.push_back(url);
        return systemSays;
    });
    const std::vector<std::pair<QString, bool>> cases{
        {"https://tavlin.app/terms", true},
        {"http://127.0.0.1:5000/help", true},
        {"mailto:support@tavlin.app", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"; rm -rf ~", false},
        {"", false},
        {"https://", false},
    };
    for (const auto& [address, accepted] : cases) {
        opened.clear();
        EXPECT_EQ(kit.OpenUrl(address), accepted) << address.toStdString();
        EXPECT_EQ(opened.size(), accepted ? 1u : 0u) << address.toStdString();
    }
    // An accepted address can still fail when the system turns it down. OpenUrl then returns false
    // and logs one warning naming the address; the sink is cleared first so that the refusals
    // above don't count.
    systemSays = false;
    sink->Clear();
    EXPECT_FALSE(kit.OpenUrl("https://tavlin.app/terms"));
    EXPECT_EQ(sink->Count(LogLevel::Warning, "Couldn't open https://tavlin.app/terms"), 1u);
}

}  // namespace
}  // namespace tavlin::testing
