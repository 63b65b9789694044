// The window's dialogs: overlays of the root grid, closed by their own actions, the backdrop and Escape,
// whose results complete once and resume their awaiters after the handler that completed them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <optional>

#include "client_core/async/OperationCanceledError.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/app/ApplicationStyles.h"
#include "desktop/controls/TavlinOrb.h"
#include "desktop/elements/TextBlock.h"
#include "desktop/elements/TextBox.h"
#include "desktop/theme/ThemeManager.h"
#include "golden/GoldenImage.h"
#include "tavlin_testing/InMemoryLocalStorage.h"
#include "tests/desktop/Views/WindowHarness.h"

namespace tavlin::testing {
namespace {

// What a started dialog's task came to, seen from outside.
template <class T>
struct Outcome {
    // Set last, after a value or a cancellation, so a test that sees it true can read the other
    // two. It stays false while the task is suspended.
    bool done = false;
    bool canceled = false;
    // Empty until the task returns. With T itself an optional, the outer layer tells whether the
    // task returned and the inner one what it returned.
    std::optional<T> value;
};

// Runs at once up to the first suspension, because QCoro tasks start eagerly, and goes on after
// the caller drops the returned task. The task is taken by value and the outcome is shared, so
// both live in the coroutine as long as it needs them.
template <class T>
QCoro::Task<> Observe(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome) {
    try {
        outcome->value.emplace(co_await task);
    } catch (const OperationCanceledError&) {
        outcome->canceled = true;
    }
    outcome->done = true;
}

// A task without a result has nothing to store, so true stands for a normal return and an empty
// value for a cancellation.
QCoro::Task<> ObserveVoid(QCoro::Task<> task, std::shared_ptr<Outcome<bool>> outcome) {
    try {
        co_await task;
        outcome->value = true;
    } catch (const OperationCanceledError&) {
        outcome->canceled = true;
    }
    outcome->done = true;
}

class DialogKitTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The theme is global state, so it is put back before and after each test.
        ThemeManager::ResetToDefaults();
        window = OwnedWindow(store);
        window->resize(1200, 760);
        window->show();
        // Dialogs take the keyboard focus, and Escape() without a target sends its key to the
        // focus widget, so the window has to be active first.
        window->activateWindow();
        QApplication::processEvents();
    }
    void TearDown() override {
        // Destroying the window cancels its open dialogs. The events processed afterwards let the
        // waiting observers finish within this test.
        window.reset();
        QApplication::processEvents();
        ThemeManager::ResetToDefaults();
    }

    std::vector<QWidget*> Overlays() const { return window->RootGrid->Overlays(); }
    // The last overlay is the topmost by z-index, which need not be the one opened last.
    QWidget* Top() const { return Overlays().empty() ? nullptr : Overlays().back(); }
    // Presses the top overlay at a point of its own: the dimmed corner or the card's middle.
    void PressBackdrop() const { QTest::mouseClick(Top(), Qt::LeftButton, {}, QPoint(5, 5)); }
    void PressCard() const {
        QWidget* card = Top()->findChild<QWidget*>(QStringLiteral("ModalCard"));
        QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(6, 6));
    }
    // Without a target the key goes where a real one would, so such a call also checks that the
    // dialog took the focus.
    void Escape(QWidget* target = nullptr) const {
        QTest::keyClick(target != nullptr ? target : QApplication::focusWidget(), Qt::Key_Escape);
    }
    // Gives null when the top overlay has no such button. An overlay must be open, since Top() is
    // used unchecked.
    QPushButton* ButtonNamed(const char* name) const {
        return Top()->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    // Work run in the first round may post more events, such as those of a resumed awaiter. The
    // second round picks them up.
    static void Settle() {
        QApplication::processEvents();
        QApplication::processEvents();
    }

    InMemoryLocalStorage store;
    std::unique_ptr<MainWindow> window;
};

TEST_F(DialogKitTest, ConfirmationClosesThroughEachPathWithItsValue) {
    enum class Act { Confirm, Cancel, Backdrop, Escape };
    const std::vector<std::pair<Act, bool>> cases{
        {Act::Confirm, true}, {Act::Cancel, false}, {Act::Backdrop, false}, {Act::Escape, false}};
    for (const auto& [act, expected] : cases) {
        SCOPED_TRACE(static_cast<int>(act));
        auto outcome = std::make_shared<Outcome<bool>>();
        // The returned task is dropped on purpose; the dialog's progress is seen through the
        // shared outcome alone.
        Observe(window->Dialogs().ShowConfirmAsync("Discard changes?", "They are lost.", "Discard", "Keep"), outcome);
        QApplication::processEvents();
        ASSERT_EQ(Overlays().size(), 1u);
        EXPECT_EQ(window->RootGrid->OverlayZIndex(Top()), DialogKit::PromptZIndex);
        // A press on the card never closes it.
        PressCard();
        EXPECT_FALSE(outcome->done);
        switch (act) {
            case Act::Confirm: ButtonNamed("DialogConfirm")->click(); break;
            case Act::Cancel: ButtonNamed("DialogCancel")->click(); break;
            case Act::Backdrop: PressBackdrop(); break;
            case Act::Escape: Escape(); break;
        }
        // The result waits for a later turn: nothing resumed inside the click.
        EXPECT_FALSE(outcome->done);
        Settle();
        ASSERT_TRUE(outcome->done);
        // An empty optional is not equal to false, so the three refusing paths must really deliver
        // false and not just end.
        EXPECT_EQ(outcome->value, expected);
        EXPECT_TRUE(Overlays().empty());
        EXPECT_EQ(window->Dialogs().OpenDialogCount(), 0u);
    }
}

TEST_F(DialogKitTest, ConfirmationWithoutCancelTextHasOnlyTheConfirmButton) {
    auto outcome = std::make_shared<Outcome<bool>>();
    Observe(window->Dialogs().ShowConfirmAsync("Saved", "Your strategy is saved.", "OK"), outcome);
    QApplication::processEvents();
    EXPECT_EQ(ButtonNamed("DialogCancel"), nullptr);
    ASSERT_NE(ButtonNamed("DialogConfirm"), nullptr);
    // Escape still answers false, though this dialog offers no button for it.
    Escape();
    Settle();
    EXPECT_EQ(outcome->value, false);
}

TEST_F(DialogKitTest, SimpleCardClosedTwiceCompletesOnce) {
    auto outcome = std::make_shared<Outcome<bool>>();
    int bodyBuilt = 0;
    // Keeps the close action beyond the call that builds the body, as a body's own button would.
    DialogKit::Action bodyClose;
    auto task = window->Dialogs().ShowSimpleCardAsync(
        "Account",
        [&](DialogKit::Action close) {
            ++bodyBuilt;
            bodyClose = close;
            return new QWidget();
        },
        420);
    ObserveVoid(std::move(task), outcome);
    QApplication::processEvents();
    EXPECT_EQ(bodyBuilt, 1);
    EXPECT_EQ(window->RootGrid->OverlayZIndex(Top()), DialogKit::CardZIndex);
    QWidget* glyph = Top()->findChild<QWidget*>(QStringLiteral("CloseGlyph"));
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->toolTip(), "Close");
    // Taken before the click, because Top() no longer finds the overlay once it is closed. Sending
    // it a key afterwards relies on the widget outliving its removal from the grid.
    QWidget* overlay = Top();
    QTest::mouseClick(glyph, Qt::LeftButton);
    // The second close (Escape on the overlay, the body's own action) removes nothing and raises nothing.
    Escape(overlay);
    bodyClose();
    Settle();
    EXPECT_TRUE(outcome->done);
    EXPECT_TRUE(outcome->value.has_value());
    EXPECT_TRUE(Overlays().empty());
}

TEST_F(DialogKitTest, NamePromptValidatesKeepsTextUntrimmedAndCancels) {
    struct Case {
        const char* name;
        bool withValidator;
        QString typed;
        // An empty string is an answer and differs from nullopt, which means cancelled. The first
        // case expects the former: confirming an empty box gives "".
        std::optional<QString> expected;
    };
    const std::vector<Case> cases{
        {"empty box without validator", false, "", QString()},
        {"spaces are kept", false, "  My strategy ", QString("  My strategy ")},
        {"valid name", true, "Breakout", QString("Breakout")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto outcome = std::make_shared<Outcome<std::optional<QString>>>();
        // Left empty in the cases without a validator, where whatever is typed is accepted.
        DialogKit::Validator validator;
        if (c.withValidator) {
            // A validator returns the error text to show, or nullopt to accept the name.
            validator = [](const QString& text) -> std::optional<QString> {
                if (text.isEmpty()) return QString("Enter a name.");
                return std::nullopt;
            };
        }
        Observe(window->Dialogs().ShowNamePromptAsync("Save strategy", "Name it.", "Save", "", validator), outcome);
        QApplication::processEvents();
        auto* box = Top()->findChild<TextBox*>(QStringLiteral("NamePromptBox"));
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->hasFocus());
        box->setText(c.typed);
        // Return in the box confirms like the button does.
        QTest::keyClick(box, Qt::Key_Return);
        Settle();
        ASSERT_TRUE(outcome->done);
        ASSERT_TRUE(outcome->value.has_value());
        EXPECT_EQ(*outcome->value, c.expected);
    }
}

TEST_F(DialogKitTest, NamePromptErrorStaysUntilTheNextKeyAndEscapeOnlyFromTheBox) {
    auto outcome = std::make_shared<Outcome<std::optional<QString>>>();
    const DialogKit::Validator validator = [](const QString& text) -> std::optional<QString> {
        if (text == "taken") return QString("That name is taken.");
        return std::nullopt;
    };
    Observe(window->Dialogs().ShowNamePromptAsync("Save", "Name it.", "Save", "taken", validator), outcome);
    QApplication::processEvents();
    auto* box = Top()->findChild<TextBox*>(QStringLiteral("NamePromptBox"));
    auto* error = Top()->findChild<TextBlock*>(QStringLiteral("NamePromptError"));
    // The initial text comes selected, so typing replaces it.
    EXPECT_EQ(box->selectedText(), "taken");
    EXPECT_FALSE(error->isVisibleTo(Top()));

    // The untouched initial text is refused, so the click shows the error and leaves both the
    // dialog and its task open.
    ButtonNamed("DialogConfirm")->click();
    Settle();
    EXPECT_FALSE(outcome->done);
    EXPECT_TRUE(error->isVisibleTo(Top()));
    EXPECT_EQ(error->text(), "That name is taken.");

    // End moves the caret without changing the text, so it is the key press itself that hides the
    // error, not an edit.
    QTest::keyClick(box, Qt::Key_End);
    EXPECT_FALSE(error->isVisibleTo(Top()));

    // Escape while a button of the card holds the focus does nothing: the overlay has no Escape action.
    ButtonNamed("DialogCancel")->setFocus();
    Escape(ButtonNamed("DialogCancel"));
    Settle();
    EXPECT_FALSE(outcome->done);

    QTest::keyClick(box, Qt::Key_Escape);
    Settle();
    ASSERT_TRUE(outcome->done);
    // The outer optional is filled because the task returned normally; the inner one is empty
    // because the user cancelled. A bare nullopt here would mean that no result came at all.
    EXPECT_EQ(outcome->value, std::optional<std::optional<QString>>(std::optional<QString>()));
}

TEST_F(DialogKitTest, TwoDialogsStackByZIndexAndEscapeReachesTheFocusedOne) {
    auto card = std::make_shared<Outcome<bool>>();
    auto confirm = std::make_shared<Outcome<bool>>();
    ObserveVoid(window->Dialogs().ShowSimpleCardAsync(
                    "Legal", [](DialogKit::Action) { return new QWidget(); }, 400),
                card);
    Observe(window->Dialogs().ShowConfirmAsync("Sure?", "Really.", "Yes", "No"), confirm);
    QApplication::processEvents();
    ASSERT_EQ(Overlays().size(), 2u);
    // The card (1500) stays above the later confirmation (1000).
    EXPECT_EQ(window->RootGrid->OverlayZIndex(Overlays().back()), DialogKit::CardZIndex);
    // The overlays are ordered from bottom to top, so the confirmation is first although it was
    // opened second.
    QWidget* confirmOverlay = Overlays().front();
    // Focus follows the order of opening, not the stacking: the newer dialog has it even from
    // below the card.
    EXPECT_TRUE(confirmOverlay->hasFocus());
    Escape(confirmOverlay);
    Settle();
    EXPECT_EQ(confirm->value, false);
    EXPECT_FALSE(card->done);
    ASSERT_EQ(Overlays().size(), 1u);
    // Sent straight to the card's overlay, so this step doesn't depend on where the focus went
    // when the confirmation closed.
    Escape(Top());
    Settle();
    EXPECT_TRUE(card->done);
}

TEST_F(DialogKitTest, ClosingTheWindowCancelsOpenDialogsWithoutResumingIntoIt) {
    auto confirm = std::make_shared<Outcome<bool>>();
    auto prompt = std::make_shared<Outcome<std::optional<QString>>>();
    Observe(window->Dialogs().ShowConfirmAsync("Sure?", "Really.", "Yes", "No"), confirm);
    Observe(window->Dialogs().ShowNamePromptAsync("Name", "Name it.", "Save", "x"), prompt);
    QApplication::processEvents();
    // One completes in a click, and the window goes before that result resumes.
    ButtonNamed("DialogConfirm")->click();
    // Closing wins over a result that is set but not yet delivered: the clicked dialog's awaiter
    // gets the cancellation too, not its value. The outcomes are shared, so they can still be read
    // with the window gone.
    window.reset();
    Settle();
    EXPECT_TRUE(confirm->canceled);
    EXPECT_TRUE(prompt->canceled);
}

TEST_F(DialogKitTest, HeadersAndControlThemes) {
    int closes = 0;
    const DialogKit::Action close = [&closes] { ++closes; };
    // The plain header never shows a close button, even when given a close action.
    QWidget* plain = DialogKit::ModalHeader(new TextBlock("Sign in"), nullptr, close, false);
    EXPECT_NE(qobject_cast<TextBlock*>(plain), nullptr);
    // Headers come back without a parent, so the test has to own them.
    std::unique_ptr<QWidget> plainOwner(plain);
    std::unique_ptr<QWidget> withSubtitle(
        DialogKit::ModalHeader(new TextBlock("Sign in"), new TextBlock("Welcome"), close, false));
    EXPECT_EQ(withSubtitle->findChild<QWidget*>(QStringLiteral("CloseGlyph")), nullptr);

    std::unique_ptr<QWidget> orb(DialogKit::ModalHeader(new TextBlock("About"), nullptr, close, true));
    EXPECT_NE(orb->findChild<TavlinOrb*>(), nullptr);
    QWidget* glyph = orb->findChild<QWidget*>(QStringLiteral("CloseGlyph"));
    ASSERT_NE(glyph, nullptr);
    QTest::mouseClick(glyph, Qt::LeftButton);
    // One call in total also shows that building the headers did not run the action.
    EXPECT_EQ(closes, 1);
    // An empty close action leaves the button out, even in the header with the orb.
    std::unique_ptr<QWidget> orbNoClose(DialogKit::ModalHeader(new TextBlock("About"), nullptr, {}, true));
    EXPECT_EQ(orbNoClose->findChild<QWidget*>(QStringLiteral("CloseGlyph")), nullptr);

    EXPECT_EQ(DialogKit::FindControlTheme("TavlinPrimaryButton"), QString("TavlinPrimaryButton"));
    EXPECT_EQ(DialogKit::FindControlTheme("TavlinSecondaryButton"), QString("TavlinSecondaryButton"));
    // Only names of control themes are returned; other names, the empty one included, give
    // nullopt.
    EXPECT_EQ(DialogKit::FindControlTheme("PaneBg"), std::nullopt);
    EXPECT_EQ(DialogKit::FindControlTheme(""), std::nullopt);
}

TEST_F(DialogKitTest, ShowModalBackdropOnlyOutsideTheCardAndRemovalOnce) {
    int backdrops = 0;
    auto* card = new QWidget();
    // PressCard() finds the card by this name.
    card->setObjectName("ModalCard");
    card->setFixedSize(200, 100);
    // ShowModal only reports a press on the backdrop; closing is up to the caller. That is why the
    // overlay is still there for CloseModal after the counted press.
    Border* overlay = window->Dialogs().ShowModal(card, 1000, [&backdrops] { ++backdrops; });
    QApplication::processEvents();
    EXPECT_EQ(overlay->geometry(), window->RootGrid->rect());
    PressCard();
    EXPECT_EQ(backdrops, 0);
    PressBackdrop();
    EXPECT_EQ(backdrops, 1);
    EXPECT_TRUE(window->Dialogs().CloseModal(overlay));
    // A repeated close is harmless and tells so by returning false.
    EXPECT_FALSE(window->Dialogs().CloseModal(overlay));
    Settle();
    EXPECT_TRUE(Overlays().empty());
}

// The three ready-made dialogs as they show over the window, in both themes: the card with a stretch
// of the dimmed window around it. The name prompt shows its validator's error line.
TEST_F(DialogKitTest, GoldenDialogsInBothThemes) {
    ApplicationStyles::Install(*qApp);
    enum class Kind { SimpleCard, Confirmation, NamePrompt };
    const std::pair<Kind, const char*> shots[] = {{Kind::SimpleCard, "simple_card"},
                                                  {Kind::Confirmation, "confirmation"},
                                                  {Kind::NamePrompt, "name_prompt_error"}};
    for (const char* theme : {"Dark", "Light"}) {
        for (const auto& [kind, name] : shots) {
            SCOPED_TRACE(std::string(name) + " " + theme);
            ThemeManager::ApplyTheme(QString::fromLatin1(theme), QStringLiteral("#0077EE"));
            QApplication::processEvents();
            // These keep the started task alive until the end of the round; only the one for the
            // current kind is filled. Nobody awaits them, since only the picture matters here.
            std::optional<QCoro::Task<>> card;
            std::optional<QCoro::Task<bool>> confirmation;
            std::optional<QCoro::Task<std::optional<QString>>> prompt;
            switch (kind) {
                case Kind::SimpleCard:
                    card.emplace(window->Dialogs().ShowSimpleCardAsync(
                        "Legal Notices",
                        [](const DialogKit::Action&) -> QWidget* {
                            auto* body = new TextBlock(
                                "Tavlin is built on open-source software. Each component's "
                                "notice follows.");
                            body->Foreground("TextSecondary").FontSize(13);
                            body->setWordWrap(true);
                            return body;
                        },
                        380));
                    break;
                case Kind::Confirmation:
                    confirmation.emplace(window->Dialogs().ShowConfirmAsync(
                        "Discard changes?", "Your edits to this strategy haven't been saved.", "Discard", "Keep"));
                    break;
                case Kind::NamePrompt:
                    prompt.emplace(window->Dialogs().ShowNamePromptAsync(
                        "Save Strategy", "Give the strategy a name.", "Save", "Momentum",
                        [](const QString&) -> std::optional<QString> {
                            // Refuses each name, so the click below leaves the prompt open with
                            // its error line showing.
                            return QString("A strategy with this name already exists.");
                        }));
                    QApplication::processEvents();
                    ButtonNamed("DialogConfirm")->click();
                    break;
            }
            Settle();
            QWidget* shown = Top()->findChild<QWidget*>(QStringLiteral("ModalCard"));
            ASSERT_NE(shown, nullptr);
            // A blinking caret or a focus frame would make the picture differ from run to run.
            if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
            Settle();
            // The card's rectangle in window coordinates, widened by 24 pixels on each side: a 380
            // wide card gives a picture 428 wide.
            const QRect around =
                QRect(shown->mapTo(window.get(), QPoint(0, 0)), shown->size()).adjusted(-24, -24, 24, 24);
            const QImage image = window->grab(around).toImage();
            // The window around the card lies under the dimmed layer, in either theme.
            const QColor dimmed = window->grab(QRect(window->RootGrid->mapTo(window.get(), QPoint(4, 4)), QSize(1, 1)))
                                      .toImage()
                                      .pixelColor(0, 0);
            // Lightness runs from 0 to 255, so even the light theme's window must come out clearly
            // dark under the layer.
            EXPECT_LT(dimmed.lightness(), 100) << dimmed.name().toStdString();
            // The name joins the dialog and the theme, as in dialog_simple_card_dark.png.
            EXPECT_TRUE(MatchesGolden(image, GoldenFolder("desktop/Views") + "/dialog_" + name + "_" +
                                                 QString::fromLatin1(theme).toLower() + ".png"));
            // Each of the three closes from the backdrop.
            PressBackdrop();
            Settle();
            EXPECT_TRUE(Overlays().empty());
        }
    }
}

}  // namespace
}  // namespace tavlin::testing
