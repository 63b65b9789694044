/*
 * Drives a numeric stepper through simulated clicks, keys and focus changes, and checks its value,
 * its text and the number of ValueChanged signals. A chevron press, or a valid entry ended by
 * Enter or loss of focus, commits a clamped value and signals it, while SetValue from code neither
 * clamps nor signals. The fixture keeps the stepper and a second line edit in one active window,
 * because a commit on blur needs somewhere for the focus to go. The final test works without the
 * fixture, as it needs a stepper built before the theme.
 */
#include "desktop/controls/TavlinStepper.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin::testing {
namespace {

// Pass number literals only: a text that does not parse leaves nothing to dereference.
Decimal D(const char* text) { return *Decimal::Parse(std::string_view(text)); }

class TavlinStepperTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThemeManager::ResetToDefaults();
        ThemeManager::ApplyTheme("Dark", "#0077EE");
        window_ = std::make_unique<QWidget>();
        stepper_ = new TavlinStepper(window_.get());
        // Takes the focus in Blur. It is moved to y = 40, clear of the 24 high stepper.
        other_ = new QLineEdit(window_.get());
        other_->move(0, 40);
        window_->resize(200, 80);
        stepper_->resize(120, 24);
        window_->show();
        window_->activateWindow();
        // Widgets gain keyboard focus only in an active window. A failure here skips the test
        // body, which would otherwise report misleading focus results.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }
    void TearDown() override {
        // The widgets go before the factor changes, so no live stepper is rescaled. The factor is
        // process-wide, and a test that leaves it at 1.5 would change the sizes in those that
        // follow.
        window_.reset();
        InterfaceScale::SetFactor(1.0);
    }
    QString Text() const { return stepper_->TextBox()->text(); }
    // Selecting the old text makes the typed keys replace it. Nothing is committed yet; that takes
    // Enter or Blur.
    void Type(const QString& text) {
        stepper_->TextBox()->setFocus();
        stepper_->TextBox()->selectAll();
        QTest::keyClicks(stepper_->TextBox(), text);
    }
    void Blur() { other_->setFocus(); }
    void PressUp() { QTest::mouseClick(stepper_->UpButton(), Qt::LeftButton); }
    void PressDown() { QTest::mouseClick(stepper_->DownButton(), Qt::LeftButton); }

    // Owns the stepper and the line edit as child widgets, so the two raw pointers below must not
    // be used once TearDown has reset it.
    std::unique_ptr<QWidget> window_;
    TavlinStepper* stepper_ = nullptr;
    QLineEdit* other_ = nullptr;
};

TEST_F(TavlinStepperTest, ChevronsStepExactlyAndClampFromMinimumWhenEmpty) {
    QSignalSpy changed(stepper_, &TavlinStepper::ValueChanged);
    stepper_->SetIncrement(D("0.1"));
    stepper_->SetValue(D("0.3"));
    // 0.3 + 0.1 is exactly 0.4 in Decimal, so neither the value nor the text carries binary
    // rounding noise.
    PressUp();
    EXPECT_EQ(stepper_->Value(), D("0.4"));
    EXPECT_EQ(Text(), "0.4");
    EXPECT_EQ(changed.count(), 1);

    stepper_->SetIncrement(D("1"));
    stepper_->SetMinimum(D("5"));
    // This means no value, not zero. A step then starts from the minimum: up gives 5 + 1 = 6,
    // while down gives 4 and is clamped back to 5.
    stepper_->SetValue(std::nullopt);
    EXPECT_EQ(Text(), "");
    PressUp();
    EXPECT_EQ(stepper_->Value(), D("6"));
    stepper_->SetValue(std::nullopt);
    PressDown();
    EXPECT_EQ(stepper_->Value(), D("5"));
    // At the bound the press still announces itself.
    PressDown();
    EXPECT_EQ(stepper_->Value(), D("5"));
    // Four presses, giving 0.4, 6, 5 and the 5 held at the bound. The SetValue calls between them
    // add no signal.
    EXPECT_EQ(changed.count(), 4);
}

TEST_F(TavlinStepperTest, EnterAndBlurCommitClampedEntriesEachTime) {
    QSignalSpy changed(stepper_, &TavlinStepper::ValueChanged);
    stepper_->SetValue(D("10"));
    // The maximum is still its default of 100, so 250 is cut to that on commit.
    Type("250");
    QTest::keyClick(stepper_->TextBox(), Qt::Key_Return);
    EXPECT_EQ(stepper_->Value(), D("100"));
    EXPECT_EQ(Text(), "100");
    EXPECT_EQ(changed.count(), 1);
    // Leaving the box commits again although the text has not changed since Enter, hence a second
    // signal for the same value.
    Blur();
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(stepper_->Value(), D("100"));

    stepper_->SetIncrement(D("0.01"));
    stepper_->SetMaximum(D("5000"));
    // The larger maximum has to be set before this entry, or 1250.5 would be clamped to 100. The
    // comma is read as a group separator, and the step of 0.01 gives the two decimals shown.
    Type("1,250.5");
    Blur();
    EXPECT_EQ(stepper_->Value(), D("1250.5"));
    EXPECT_EQ(Text(), "1250.50");
    EXPECT_EQ(changed.count(), 3);
}

TEST_F(TavlinStepperTest, InvalidOrEmptyEntriesRevertWithoutAnEvent) {
    QSignalSpy changed(stepper_, &TavlinStepper::ValueChanged);
    stepper_->SetValue(D("42"));
    for (const char* bad : {"abc", "", "1.2.3"}) {
        Type(bad);
        if (std::string(bad).empty()) {
            // With an empty text, Type presses no key and just leaves the old text selected, so
            // Delete is what empties the box.
            QTest::keyClick(stepper_->TextBox(), Qt::Key_Delete);
        }
        Blur();
        EXPECT_EQ(Text(), "42") << bad;
        EXPECT_EQ(stepper_->Value(), D("42")) << bad;
    }
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(TavlinStepperTest, ArrowKeysWheelAndTypingAloneLeaveTheValue) {
    QSignalSpy changed(stepper_, &TavlinStepper::ValueChanged);
    stepper_->SetValue(D("7"));
    stepper_->TextBox()->setFocus();
    for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown}) {
        QTest::keyClick(stepper_->TextBox(), key);
    }
    // An angle delta of 120 is one notch of an ordinary wheel. The event goes to the text box and
    // to the stepper, since either could react to it.
    QWheelEvent wheel(QPointF(10, 10), stepper_->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(stepper_->TextBox(), &wheel);
    QApplication::sendEvent(stepper_, &wheel);
    // Without Enter or a loss of focus the typed 9 stays a pending edit, so the value is still 7.
    QTest::keyClicks(stepper_->TextBox(), "9");
    EXPECT_EQ(stepper_->Value(), D("7"));
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(TavlinStepperTest, CodeSetsValueUnclampedAndSilently) {
    QSignalSpy changed(stepper_, &TavlinStepper::ValueChanged);
    // 150 lies above the default maximum of 100 and still stays, because the limits apply to
    // presses and entries, not to code.
    stepper_->SetValue(D("150"));
    EXPECT_EQ(Text(), "150");
    EXPECT_EQ(stepper_->Value(), D("150"));
    EXPECT_EQ(changed.count(), 0);
}

TEST_F(TavlinStepperTest, DecimalsFollowTheIncrement) {
    // The decimals are those of the increment without trailing zeros, and 6 at most: 0.10 gives
    // one, 0.0000001 gives six. Ties round away from zero, so 1.25 shows as 1.3 and -2.0005 as
    // -2.001.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"1", "1.5", "2"},    {"0.5", "1.25", "1.3"},         {"0.25", "1.5", "1.50"},
        {"0.10", "3", "3.0"}, {"0.0000001", "1", "1.000000"}, {"0.001", "-2.0005", "-2.001"}};
    for (const auto& [increment, value, shown] : cases) {
        // The value is set before the increment, so the expected text also proves that
        // SetIncrement formats the value already held anew.
        stepper_->SetValue(D(value));
        stepper_->SetIncrement(D(increment));
        EXPECT_EQ(Text().toStdString(), shown) << increment;
    }
}

TEST_F(TavlinStepperTest, UnitShowsOnlyWhenNotEmpty) {
    stepper_->SetValue(D("3"));
    const int plain = stepper_->TextBox()->width();
    stepper_->SetUnit("bps");
    // The unit takes its room from the text box, so the width of the box tells whether a unit is
    // shown.
    EXPECT_LT(stepper_->TextBox()->width(), plain);
    stepper_->SetUnit("");
    EXPECT_EQ(stepper_->TextBox()->width(), plain);
}

TEST_F(TavlinStepperTest, LockedStepperIgnoresInputAndTakesTheNumbersColour) {
    QSignalSpy changed(stepper_, &TavlinStepper::ValueChanged);
    stepper_->SetValue(D("3"));
    stepper_->SetUnit("%");
    EXPECT_EQ(stepper_->ChevronColor(), ThemeManager::GetColor("TextSecondary"));
    stepper_->SetReadOnly(true);
    PressUp();
    // Typing, Enter and blur follow one another, so each way to commit an entry is tried on the
    // locked stepper.
    Type("9");
    QTest::keyClick(stepper_->TextBox(), Qt::Key_Return);
    Blur();
    EXPECT_EQ(stepper_->Value(), D("3"));
    EXPECT_EQ(Text(), "3");
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(stepper_->ChevronColor(), ThemeManager::GetColor("TextPrimary"));
    EXPECT_EQ(stepper_->UnitColor(), ThemeManager::GetColor("TextPrimary"));
    // Unlocking brings back both the input and the secondary colour; 3 + 1 = 4 shows that the
    // ignored press and entry left nothing behind.
    stepper_->SetReadOnly(false);
    PressUp();
    EXPECT_EQ(stepper_->Value(), D("4"));
    EXPECT_EQ(stepper_->UnitColor(), ThemeManager::GetColor("TextSecondary"));
}

TEST_F(TavlinStepperTest, ScalesItsSizeAndKeepsHitTestingUnderTheFactor) {
    EXPECT_EQ(stepper_->height(), 24);
    InterfaceScale::SetFactor(1.5);
    // The stepper follows the factor by itself, 24 * 1.5 = 36, with no resize call before this
    // check.
    EXPECT_EQ(stepper_->height(), 36);
    EXPECT_EQ(stepper_->UpButton()->size(), QSize(27, 17));
    // 120 * 1.5 = 180 brings the width into line with the height, which has already been scaled.
    stepper_->resize(180, 36);
    stepper_->SetValue(D("1"));
    // A press in the lower half of the chevron column, found by position, steps down.
    const QPoint lower = stepper_->DownButton()->geometry().center();
    // childAt returns the widget found at that point, as a real click would find it, so the test
    // fails if the scaled buttons are not where their geometry says.
    QWidget* hit = stepper_->childAt(lower);
    ASSERT_NE(hit, nullptr);
    QTest::mouseClick(hit, Qt::LeftButton);
    EXPECT_EQ(stepper_->Value(), D("0"));
}

}  // namespace
}  // namespace tavlin::testing

namespace tavlin::testing {
namespace {

TEST(TavlinStepperThemeTest, BuiltBeforeTheFirstThemeItStillFollowsLaterChanges) {
    ThemeManager::ResetToDefaults();
    // Built before a theme is applied, so the colours checked below cannot come from construction
    // and have to follow each ApplyTheme.
    TavlinStepper stepper;
    stepper.SetUnit("%");
    ThemeManager::ApplyTheme("Light", "#0077EE");
    // Compared with literal colours and not with ThemeManager lookups, so a stepper that missed
    // the change cannot match by accident.
    EXPECT_EQ(stepper.UnitColor(), QColor(0x6B, 0x72, 0x80));
    EXPECT_EQ(stepper.ChevronColor(), QColor(0x6B, 0x72, 0x80));
    EXPECT_EQ(stepper.TextBox()->palette().color(QPalette::Text), QColor(0x1A, 0x1D, 0x21));
    ThemeManager::ApplyTheme("Dark", "#0077EE");
    EXPECT_EQ(stepper.UnitColor(), QColor(0x88, 0x88, 0x88));
    // There is no fixture here to put the process-wide theme back.
    ThemeManager::ResetToDefaults();
}

}  // namespace
}  // namespace tavlin::testing
