// The password box's own eye: it shows the text in the clear and masks it again, never changing what
// was typed, and the clear text still never leaves the box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QStyle>
#include <QTest>
#include <memory>

#include "desktop/elements/PasswordBox.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin::testing {
namespace {

class PasswordBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThemeManager::ResetToDefaults();
        box = std::make_unique<PasswordBox>();
        box->resize(260, 34);
        box->show();
        box->activateWindow();
        box->setFocus();
        QApplication::processEvents();
    }
    void PressEye() {
        QTest::mouseClick(box->RevealButton(), Qt::LeftButton);
        QApplication::processEvents();
    }
    QString Masked(int length) const { return QString(length, QChar(PasswordBox::MaskCharacter)); }

    std::unique_ptr<PasswordBox> box;
};

TEST_F(PasswordBoxTest, TheEyeTogglesTheEchoAndLeavesTextAndCursorAlone) {
    // Spaces at either end belong to the password: nothing trims them.
    const QString typed = "  hunter2 ";
    QTest::keyClicks(box.get(), typed);
    box->setCursorPosition(4);
    ASSERT_TRUE(box->RevealButton()->isVisible());
    EXPECT_EQ(box->RevealButton()->toolTip(), "Show password");

    struct Step {
        bool revealed;
        QLineEdit::EchoMode echo;
        const char* tooltip;
    };
    const Step steps[] = {
        {true, QLineEdit::Normal, "Hide password"},
        {false, QLineEdit::Password, "Show password"},
        {true, QLineEdit::Normal, "Hide password"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.tooltip);
        PressEye();
        EXPECT_EQ(box->Revealed(), step.revealed);
        EXPECT_EQ(box->echoMode(), step.echo);
        EXPECT_EQ(box->text(), typed);
        EXPECT_EQ(box->displayText(), step.revealed ? typed : Masked(typed.size()));
        EXPECT_EQ(box->cursorPosition(), 4);
        EXPECT_EQ(box->RevealButton()->toolTip(), step.tooltip);
        // The press on the eye leaves the focus in the box.
        EXPECT_TRUE(box->hasFocus());
    }
    // Typing goes on at the cursor while the text shows.
    QTest::keyClicks(box.get(), "x");
    EXPECT_EQ(box->text(), "  huxnter2 ");
    EXPECT_EQ(box->displayText(), "  huxnter2 ");
}

TEST_F(PasswordBoxTest, TheEyeShowsOnlyWithTextAndAnEmptiedBoxMasksAgain) {
    EXPECT_FALSE(box->RevealButton()->isVisible());
    QTest::keyClicks(box.get(), "ab");
    EXPECT_TRUE(box->RevealButton()->isVisible());
    PressEye();
    ASSERT_TRUE(box->Revealed());
    QTest::keyClick(box.get(), Qt::Key_Backspace);
    QTest::keyClick(box.get(), Qt::Key_Backspace);
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_FALSE(box->RevealButton()->isVisible());
    EXPECT_FALSE(box->Revealed());
    // The next password starts masked.
    QTest::keyClicks(box.get(), "cd");
    EXPECT_EQ(box->echoMode(), QLineEdit::Password);
    EXPECT_EQ(box->displayText(), Masked(2));
    // Text set by code counts as well.
    box->setText("");
    EXPECT_FALSE(box->RevealButton()->isVisible());
    box->setText("ef");
    EXPECT_TRUE(box->RevealButton()->isVisible());
}

TEST_F(PasswordBoxTest, ShownInTheClearTheTextStillNeverLeaves) {
    QTest::keyClicks(box.get(), "hunter2");
    PressEye();
    ASSERT_EQ(box->displayText(), "hunter2");
    QApplication::clipboard()->setText("before");
    box->selectAll();
    QTest::keySequence(box.get(), QKeySequence::Copy);
    QTest::keySequence(box.get(), QKeySequence::Cut);
    EXPECT_EQ(QApplication::clipboard()->text(), "before");
    EXPECT_EQ(box->text(), "hunter2");
    if (QApplication::clipboard()->supportsSelection()) {
        QApplication::clipboard()->setText("before", QClipboard::Selection);
        // A selection made with the pointer or the keys does not reach the selection clipboard.
        QTest::mouseClick(box.get(), Qt::LeftButton);
        box->setCursorPosition(0);
        QTest::keyClick(box.get(), Qt::Key_End, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::clipboard()->text(QClipboard::Selection), "before");
    }
    EXPECT_EQ(box->contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_FALSE(box->dragEnabled());
    for (const Qt::InputMethodQuery query :
         {Qt::ImSurroundingText, Qt::ImCurrentSelection, Qt::ImTextBeforeCursor, Qt::ImTextAfterCursor}) {
        EXPECT_FALSE(box->inputMethodQuery(query).toString().contains("hunter")) << query;
    }
    EXPECT_TRUE(box->inputMethodHints().testFlag(Qt::ImhSensitiveData));
    EXPECT_TRUE(box->inputMethodHints().testFlag(Qt::ImhHiddenText));
    // Masked again, the box keeps every character and the circles.
    PressEye();
    EXPECT_EQ(box->text(), "hunter2");
    EXPECT_EQ(box->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, box.get()), 0x25CF);
}

}  // namespace
}  // namespace tavlin::testing
