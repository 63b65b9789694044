/*
 * Checks the application's look by showing real widgets, grabbing them as images and comparing
 * pixels with the colours ThemeManager returns. The fixture installs the styles and applies the
 * Dark theme with one fixed accent before each test, and the tests then fill a single window with
 * the controls they need. Theme and style sheet are global to the process, so a test that switches
 * theme or accent counts on the next set-up to put them back. The tooltip, menu and style sheet
 * tests share the fixture but ask Qt for hints, actions and text instead of pixels.
 */
#include "desktop/app/ApplicationStyles.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>

#include "desktop/theme/ApplicationMenu.h"
#include "desktop/theme/IconGeometry.h"
#include "desktop/theme/StyleClasses.h"
#include "desktop/theme/ThemeColor.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin::testing {
namespace {

// QColor::rgb() sets the alpha byte to 0xFF, so without the mask a colour would not compare equal
// to a plain literal such as 0xE0E3E8.
QRgb Rgb(const QColor& c) { return c.rgb() & 0xFFFFFF; }

// Whether the picture holds a pixel within 12 per channel of the colour.
bool Holds(const QImage& image, const QColor& colour) {
    // The scan ends at the first match. An empty image has no rows, so it holds no colour and the
    // answer is false.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= 12 && std::abs(c.green() - colour.green()) <= 12 &&
                std::abs(c.blue() - colour.blue()) <= 12) {
                return true;
            }
        }
    }
    return false;
}

class ApplicationStylesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ApplicationStyles::Install(*qApp);
        ThemeManager::ResetToDefaults();
        ThemeManager::ApplyTheme("Dark", "#0077EE");
        window_ = std::make_unique<QWidget>();
        window_->setAutoFillBackground(true);
        layout_ = new QVBoxLayout(window_.get());
    }
    // Destroying the window also deletes the layout and the widgets parented to it, so nothing
    // from one test is left to be restyled during the next.
    void TearDown() override { window_.reset(); }

    // The window owns the button, so callers only borrow the pointer. Its size and position are
    // settled once the window is shown.
    QPushButton* Button(const QString& theme) {
        auto* button = new QPushButton(QStringLiteral("Run backtest"), window_.get());
        StyleClasses::SetControlTheme(button, theme);
        layout_->addWidget(button);
        return button;
    }
    // Hover is produced by really moving the pointer: to the widget's centre, or to the last pixel
    // of the window to take it off the widget. Events are processed before the grab so that the
    // hover state has reached the style. The window must already be shown, because both positions
    // depend on its layout.
    QImage Grab(QWidget* widget, bool hovered) {
        if (hovered) {
            QTest::mouseMove(widget, widget->rect().center());
        } else {
            QTest::mouseMove(window_.get(), QPoint(window_->width() - 1, window_->height() - 1));
        }
        QApplication::processEvents();
        return widget->grab().toImage();
    }

    std::unique_ptr<QWidget> window_;
    // Belongs to window_, on which it was constructed, so it must not be deleted separately and is
    // stale once TearDown has run.
    QVBoxLayout* layout_ = nullptr;
};

// The delay is read from the style hint, where Qt itself looks it up before showing a tooltip, so
// the test needs no waiting.
TEST_F(ApplicationStylesTest, TooltipsWakeAfterSixHundredMilliseconds) {
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), 600);
    EXPECT_EQ(QApplication::applicationName(), "Tavlin");
}

TEST_F(ApplicationStylesTest, SecondaryHoverChangesTextAndWashWarnHoverOnlyItsFill) {
    QPushButton* secondary = Button("TavlinSecondaryButton");
    QPushButton* warn = Button("TavlinWarnButton");
    window_->show();
    EXPECT_EQ(secondary->cursor().shape(), Qt::PointingHandCursor);

    const QImage secondaryIdle = Grab(secondary, false);
    const QImage secondaryHover = Grab(secondary, true);
    EXPECT_TRUE(Holds(secondaryIdle, ThemeManager::GetColor("TextSecondary")));
    // Without this check the hover check below would also pass for a label that had the primary
    // colour all along.
    EXPECT_FALSE(Holds(secondaryIdle, ThemeManager::GetColor("TextPrimary")));
    EXPECT_TRUE(Holds(secondaryHover, ThemeManager::GetColor("TextPrimary")));
    // Six pixels in from the left edge at half height lies on the fill, clear of the centred
    // label, so the comparison sees the background and not the text.
    const QPoint inside(6, secondary->height() / 2);
    EXPECT_NE(secondaryIdle.pixel(inside), secondaryHover.pixel(inside)) << "the tint wash";

    const QImage warnIdle = Grab(warn, false);
    const QImage warnHover = Grab(warn, true);
    EXPECT_EQ(Rgb(warnIdle.pixelColor(inside)), Rgb(ThemeManager::GetColor("Amber")));
    EXPECT_EQ(Rgb(warnHover.pixelColor(inside)), Rgb(ThemeManager::GetColor("AmberHover")));
    // The label has to be found in white on the hover fill too, since this button changes only its
    // fill.
    EXPECT_TRUE(Holds(warnHover, QColor(255, 255, 255)));
}

TEST_F(ApplicationStylesTest, DisabledButtonsShowAtFortyPercent) {
    QPushButton* primary = Button("TavlinPrimaryButton");
    window_->show();
    const QPoint inside(6, primary->height() / 2);
    EXPECT_EQ(Rgb(primary->grab().toImage().pixelColor(inside)), Rgb(ThemeManager::GetColor("Brand")));
    primary->setEnabled(false);
    // The window is grabbed rather than the button, because the page showing through the faded
    // button has to be in the picture. mapTo then turns the button's point into window
    // coordinates.
    const QImage image = window_->grab().toImage();
    const QColor got = image.pixelColor(primary->mapTo(window_.get(), inside));
    const QColor brand = ThemeManager::GetColor("Brand");
    const QColor page = ThemeManager::GetColor("PageBg");
    // Forty percent of the button over sixty percent of the page. A channel of 200 over a page
    // channel of 20 gives 80 + 12 = 92, and the tolerance of 3 below absorbs rounding.
    const auto blend = [](int a, int b) { return static_cast<int>(a * 0.4 + b * 0.6); };
    EXPECT_NEAR(got.red(), blend(brand.red(), page.red()), 3);
    EXPECT_NEAR(got.green(), blend(brand.green(), page.green()), 3);
    EXPECT_NEAR(got.blue(), blend(brand.blue(), page.blue()), 3);
}

TEST_F(ApplicationStylesTest, IconInAnIconButtonBrightensUnderThePointer) {
    auto* border = new QWidget(window_.get());
    StyleClasses::Add(border, "iconBtn");
    auto* icon = IconGeometry::Icon({IconShape::Styled(IconGeometry::Plus())}, 24, border);
    border->setFixedSize(24, 24);
    layout_->addWidget(border);
    window_->show();
    EXPECT_EQ(border->cursor().shape(), Qt::PointingHandCursor);
    // The border is fixed at 24 by 24, so (12, 12) is in its middle, and the icon's stroke has to
    // cover that pixel for its colour to be read there.
    EXPECT_EQ(Rgb(Grab(border, false).pixelColor(12, 12)), Rgb(ThemeManager::GetColor("TextSecondary")));
    // Asked while the pointer still rests in the window's corner, before the next Grab moves it on
    // to the border.
    EXPECT_TRUE(icon->InHoveredIconButton() == false);
    EXPECT_EQ(Rgb(Grab(border, true).pixelColor(12, 12)), Rgb(ThemeManager::GetColor("TextPrimary")));
}

TEST_F(ApplicationStylesTest, ClosedPopupsOpenInTheNewTheme) {
    auto* combo = new QComboBox(window_.get());
    combo->addItems({"1h", "4h", "1d"});
    layout_->addWidget(combo);
    window_->show();
    // The theme changes while the window is hidden and the popup has not been opened yet, so both
    // must take their colours from the theme in force when they are next shown.
    window_->hide();
    ThemeManager::ApplyTheme("Light", "#00B894");
    window_->show();
    const QImage image = combo->grab().toImage();
    EXPECT_EQ(Rgb(image.pixelColor(6, combo->height() / 2)), 0xE0E3E8u);
    combo->showPopup();
    QWidget* list = combo->view();
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(Rgb(list->palette().color(QPalette::Text)), 0x1A1D21u);
    combo->hidePopup();
}

TEST_F(ApplicationStylesTest, FrontDoorScopeKeepsTheDarkLookUnderTheLightTheme) {
    ThemeManager::ApplyTheme("Light", "#EC4899");
    auto* combo = new QComboBox();
    combo->addItem("Sign in");
    QWidget* scope = ThemeManager::WrapFrontDoor(combo);
    layout_->addWidget(scope);
    window_->show();
    // The test above reads 0xE0E3E8 at the same spot of an unwrapped combo box under Light, so
    // 0x333333 shows that the scope's dark look won.
    EXPECT_EQ(Rgb(combo->grab().toImage().pixelColor(6, combo->height() / 2)), 0x333333u);
}

TEST_F(ApplicationStylesTest, MenuHoldsAboutAndSettingsWithItsShortcut) {
    int about = 0;
    int settings = 0;
    std::vector<std::string> help;
    // The callbacks are matched by position: about, settings, tour, feedback, support. Two of them
    // swapped would still compile, so each one is fired below and its effect checked.
    QMenuBar* bar = ApplicationMenu::Create(window_.get(),
                                            {[&] { ++about; }, [&] { ++settings; }, [&] { help.push_back("tour"); },
                                             [&] { help.push_back("feedback"); }, [&] { help.push_back("support"); }});
    // "Tavlin", then "Help" with the tour, feedback and support in that order.
    ASSERT_EQ(bar->actions().size(), 2);
    EXPECT_EQ(bar->actions()[1]->text(), "Help");
    const QList<QAction*> helpItems = bar->actions()[1]->menu()->actions();
    ASSERT_EQ(helpItems.size(), 3);
    EXPECT_EQ(helpItems[0]->text(), "Getting Started");
    EXPECT_EQ(helpItems[1]->text(), "Send Feedback");
    EXPECT_EQ(helpItems[2]->text(), "Contact Support");
    for (QAction* item : helpItems) item->trigger();
    EXPECT_EQ(help, (std::vector<std::string>{"tour", "feedback", "support"}));
    const QList<QAction*> items = bar->actions().front()->menu()->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), "About Tavlin");
    // On macOS, Qt uses the menu role to decide which items move into the application menu, so the
    // roles matter as much as the texts.
    EXPECT_EQ(items[0]->menuRole(), QAction::AboutRole);
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2]->text(), "Settings…");
    EXPECT_EQ(items[2]->menuRole(), QAction::PreferencesRole);
    EXPECT_FALSE(items[2]->shortcut().isEmpty());
    window_->show();
    window_->activateWindow();
    // A window shortcut reaches only an active window, so the test waits for activation before it
    // sends the keys.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    QTest::keySequence(window_.get(), ApplicationMenu::SettingsShortcut());
    EXPECT_EQ(settings, 1);
    items[0]->trigger();
    EXPECT_EQ(about, 1);
}

TEST_F(ApplicationStylesTest, SheetFollowsTheAccentAndTheScale) {
    const QString dark = ApplicationStyles::CurrentStyleSheet();
    // The accent #0077EE is (0, 119, 238), while the sheet must hold (0, 140, 255): the derived
    // brand colour, not the raw accent.
    EXPECT_TRUE(dark.contains("rgba(0, 140, 255, 255)")) << "Brand at strength 2";
    ThemeManager::ApplyTheme("Dark", "#F59E0B");
    EXPECT_FALSE(ApplicationStyles::CurrentStyleSheet().contains("rgba(0, 140, 255, 255)"));
    // Install is not called again after the theme change, so this shows that ApplyTheme alone puts
    // the new sheet on the application.
    EXPECT_EQ(qApp->styleSheet(), ApplicationStyles::CurrentStyleSheet());
}

}  // namespace
}  // namespace tavlin::testing
