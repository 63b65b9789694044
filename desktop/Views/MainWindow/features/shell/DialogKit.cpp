/*
 * Shows cards on a dimmed overlay in the window's RootGrid and lets a coroutine wait for the
 * user's answer. Each dialog creates a completion source, builds a card whose handlers share it,
 * registers a cancel action, shows the overlay and suspends. The first handler to set the result
 * also takes the overlay down; the coroutine then resumes, drops its registration and returns.
 * Destroying the kit runs the cancel actions still registered, so a waiting caller ends with an
 * exception instead of an answer.
 */
#include "desktop/Views/MainWindow/features/shell/DialogKit.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include "client_core/async/CompletionSource.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/controls/TavlinOrb.h"
#include "desktop/elements/Border.h"
#include "desktop/elements/Button.h"
#include "desktop/elements/Grid.h"
#include "desktop/elements/HoverHooks.h"
#include "desktop/elements/PointerHooks.h"
#include "desktop/elements/StackPanel.h"
#include "desktop/elements/TextBlock.h"
#include "desktop/elements/TextBox.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/IconGeometry.h"
#include "desktop/theme/IconView.h"
#include "desktop/theme/ThemeManager.h"
#include "desktop/theme/ThemeStyleSheet.h"

namespace tavlin {

namespace {

// The overlay's own handlers: a press whose point lies outside the card (on the dimmed area) and
// Escape. Neither marks the event handled.
class OverlayFilter : public QObject {
public:
    // The overlay is the filter's parent and deletes it, so the raw pointer back to the overlay
    // stays valid for the filter's life. Either action may be empty, which switches that way of
    // closing off.
    OverlayFilter(Border* overlay, DialogKit::Action backdrop, DialogKit::Action escape)
        : QObject(overlay), overlay_(overlay), backdrop_(std::move(backdrop)), escape_(std::move(escape)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != overlay_) return false;
        if (event->type() == QEvent::MouseButtonPress && backdrop_) {
            const auto* press = static_cast<QMouseEvent*>(event);
            const QWidget* card = overlay_->Child();
            // A press that the card's widgets ignore travels up to the overlay, so arriving here
            // does not mean it hit the dimmed area. The point is in overlay coordinates, like the
            // card's geometry: with a card from x = 400 to 780, a press at x = 390 runs the action
            // and one at x = 500 inside the card does not.
            if (card == nullptr || !card->geometry().contains(press->position().toPoint())) {
                // The action takes the overlay down, and this filter goes with it when the overlay
                // is destroyed. Running a copy keeps the captured values alive through the call,
                // and no member is touched afterwards.
                const auto run = backdrop_;
                run();
            }
        } else if (event->type() == QEvent::KeyPress && escape_) {
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
                const auto run = escape_;
                run();
            }
        }
        return false;
    }

private:
    Border* overlay_;
    DialogKit::Action backdrop_;
    DialogKit::Action escape_;
};

// The name prompt's box: Enter submits, Escape cancels (both handled here), any other key hides the
// error line.
class PromptKeys : public QObject {
public:
    // Owned by the box it watches. The error line is a raw pointer, so it has to live on the same
    // card as the box.
    PromptKeys(TextBox* box, DialogKit::Action submit, DialogKit::Action cancel, TextBlock* error)
        : QObject(box), submit_(std::move(submit)), cancel_(std::move(cancel)), error_(error) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Run from a copy for the same reason as in OverlayFilter: an accepted name closes the
            // dialog that owns this filter.
            const auto run = submit_;
            run();
            // Returning true ends the key here, so neither the box nor a parent widget acts on it
            // a second time.
            return true;
        }
        if (key == Qt::Key_Escape) {
            const auto run = cancel_;
            run();
            return true;
        }
        // A message about the earlier text goes away as soon as the user types on; returning false
        // still lets the box receive the key.
        error_->hide();
        return false;
    }

private:
    DialogKit::Action submit_;
    DialogKit::Action cancel_;
    TextBlock* error_;
};

TextBlock* DialogTitle(const QString& text, double size) {
    auto* title = new TextBlock(text);
    title->Foreground("TextPrimary").FontSize(size).Weight(700);
    return title;
}

Button* DialogButton(const QString& text, const char* themeKey, const Thickness& padding) {
    auto* button = new Button();
    button->setText(text);
    // An unknown theme key is no error: the button simply keeps its default look.
    if (const auto theme = DialogKit::FindControlTheme(QString::fromLatin1(themeKey))) {
        button->ControlTheme(*theme);
    }
    button->Padding(padding);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

StackPanel* ButtonRow(Button* cancel, Button* confirm) {
    auto* row = new StackPanel(Qt::Horizontal);
    row->Spacing(10);
    // The stretch comes first and takes up the free width, which pushes the buttons to the right.
    // A null cancel leaves the confirm button alone in the row.
    row->AddStretch();
    if (cancel != nullptr) row->Add(cancel);
    row->Add(confirm);
    return row;
}

}  // namespace

DialogKit::DialogKit(MainWindow& window) : window_(window) {}

// The map is emptied before the loop starts, so a waiter that resumes inside its cancel action and
// reaches cancels_ cannot disturb the iteration.
DialogKit::~DialogKit() {
    // Whatever still waits on a dialog resumes with OperationCanceledError, never into the window.
    for (const auto& [id, cancel] : std::exchange(cancels_, {})) cancel();
}

// Ids count upwards and are not handed out again, so ForgetOpen cannot remove another dialog's
// entry; for an id already gone it does nothing.
int DialogKit::TrackOpen(Action cancel) {
    const int id = nextId_++;
    cancels_.emplace(id, std::move(cancel));
    return id;
}

void DialogKit::ForgetOpen(int id) { cancels_.erase(id); }

// The caller keeps the returned overlay and passes it to CloseModal. With both actions empty no
// filter is installed, and only the card's own controls can close it.
Border* DialogKit::ShowModal(QWidget* card, int zIndex, Action backdrop, Action escape, bool takeFocus) {
    auto* overlay = new Border();
    overlay->setObjectName(QStringLiteral("ModalOverlay"));
    overlay->Background(QColor::fromRgba(BackdropArgb)).ChildAlignment(Qt::AlignCenter);
    overlay->SetChild(card);
    if (backdrop || escape) {
        overlay->installEventFilter(new OverlayFilter(overlay, std::move(backdrop), std::move(escape)));
    }
    // The overlay joins the window before it asks for focus, since focus is set within the window
    // a widget belongs to. It needs that focus for Escape to reach its filter when no control on
    // the card has it.
    window_.RootGrid->AddOverlay(overlay, zIndex);
    if (takeFocus) {
        overlay->setFocusPolicy(Qt::StrongFocus);
        overlay->setFocus(Qt::OtherFocusReason);
    }
    return overlay;
}

bool DialogKit::CloseModal(QWidget* overlay) { return window_.RootGrid->RemoveOverlay(overlay); }

std::optional<QString> DialogKit::FindControlTheme(const QString& key) {
    if (ThemeStyleSheet::ButtonThemes().contains(key)) return key;
    return std::nullopt;
}

TavlinOrb* DialogKit::BrandOrb(double size) {
    auto* orb = new TavlinOrb();
    const int px = InterfaceScale::ToPixelsRounded(size);
    orb->setFixedSize(px, px);
    return orb;
}

Border* DialogKit::CloseGlyph(Action close) {
    // Both strokes of the cross are one shape, so the hover handlers recolour the whole glyph
    // through element 0.
    IconShape shape = IconShape::Styled(IconGeometry::FromText("M18 6 L6 18 M6 6 L18 18"), {});
    shape.Stroke = ThemeManager::GetBrush("TextSecondary");
    shape.StrokeThickness = 1.8;
    IconView* glyph = IconGeometry::Icon({shape}, 20);
    auto* button = new Border();
    button->setObjectName(QStringLiteral("CloseGlyph"));
    button->Width(26).Height(26).CornerRadius(5).Background(QColor(255, 255, 255, 0)).ChildAlignment(Qt::AlignCenter);
    button->SetChild(glyph);
    Clickable(button, QStringLiteral("Close"));
    OnPointerEntered(button, [button, glyph](QObject*, QEvent*) {
        button->Background("WhiteHair");
        glyph->MutableContent()[0].Stroke = ThemeManager::GetBrush("TextPrimary");
        // Background and glyph are separate widgets, and each needs its own repaint.
        button->update();
        glyph->update();
    });
    OnPointerExited(button, [button, glyph](QObject*, QEvent*) {
        button->Background(QColor(255, 255, 255, 0));
        glyph->MutableContent()[0].Stroke = ThemeManager::GetBrush("TextSecondary");
        button->update();
        glyph->update();
    });
    OnPointerPressed(button, [close = std::move(close)](QObject*, QEvent* event) {
        // Accepted before close runs, because closing takes down the card this button sits on.
        event->accept();
        if (close) close();
    });
    return button;
}

// Takes widgets already built and returns the outermost one: the title itself, a grid around it,
// or a stack with the subtitle below. The close button has its place in the orb layout only, and
// an empty close leaves out its column.
QWidget* DialogKit::ModalHeader(TextBlock* title, QWidget* subtitle, const Action& close, bool orb) {
    title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    title->setWordWrap(true);
    QWidget* head = title;
    if (orb) {
        auto* grid = new Grid();
        const bool withClose = static_cast<bool>(close);
        std::vector<Grid::Definition> columns{{GridLength::Auto()}, {GridLength::Star()}};
        if (withClose) columns.push_back({GridLength::Auto()});
        grid->Columns(std::move(columns)).ColumnSpacing(12);
        const double orbSize = 25;
        // The fourth margin comes to 25 * 2 * 0.106 = 5.3 and grows with the orb's size.
        grid->PlaceWithMargin(BrandOrb(orbSize), 0, 0, Thickness{0, 0, 0, orbSize * 2 * 0.106}, Qt::AlignVCenter);
        grid->Place(title, 0, 1);
        if (withClose) grid->PlaceWithMargin(CloseGlyph(close), 0, 2, Thickness{}, Qt::AlignVCenter);
        head = grid;
    }
    if (subtitle == nullptr) return head;
    auto* stack = new StackPanel(Qt::Vertical);
    stack->Spacing(8);
    stack->Add(head);
    stack->Add(subtitle);
    return stack;
}

Border* DialogKit::CardFrame(QWidget* content) {
    auto* card = new Border();
    card->setObjectName(QStringLiteral("ModalCard"));
    card->Background("PaneBg").BorderBrush("WhiteHair").BorderThickness(1).CornerRadius(8).Padding(24);
    card->SetChild(content);
    return card;
}

// The arguments are taken by value because the coroutine outlives the call that started it;
// references could dangle after the first suspension.
QCoro::Task<> DialogKit::ShowSimpleCardAsync(QString title, BodyBuilder body, double width) {
    const CompletionSource<bool> closed;
    // The close action is needed to build the card, before its overlay exists. The shared slot is
    // filled once ShowModal returns, and input reaches the handlers only after that.
    auto overlay = std::make_shared<Border*>(nullptr);
    const Action close = [this, closed, overlay] {
        // The cross, Escape, a press outside and the body's own controls share this action. Only
        // the first call sets the result, so the overlay is removed once however many of them
        // fire.
        if (closed.TrySetResult(true)) CloseModal(*overlay);
    };
    auto* content = new StackPanel(Qt::Vertical);
    content->Spacing(18);
    content->Add(ModalHeader(DialogTitle(title, 18), nullptr, close, true));
    if (body) {
        // The builder may return null, which leaves a card with just its header.
        if (QWidget* built = body(close)) content->Add(built);
    }
    Border* card = CardFrame(content);
    card->Width(width);
    // Registered before the wait begins, so the destructor can end it. The action holds a copy of
    // the source and needs nothing from this coroutine's frame.
    const int id = TrackOpen([closed] { closed.Abandon(); });
    *overlay = ShowModal(card, CardZIndex, close, close, true);
    co_await closed;  // throws OperationCanceledError when the window went first
    // Reached after a normal close only. A cancelled wait throws past this line, so the coroutine
    // does not touch a kit that is being destroyed.
    ForgetOpen(id);
}

// True comes from the confirm button alone; cancel, Escape and a press outside give false. Without
// a cancel text the dialog has one button, but Escape and a press outside still close it with
// false.
QCoro::Task<bool> DialogKit::ShowConfirmAsync(QString title, QString message, QString confirmText,
                                              std::optional<QString> cancelText) {
    const CompletionSource<bool> result;
    auto overlay = std::make_shared<Border*>(nullptr);
    const auto finish = [this, result, overlay](bool value) {
        if (result.TrySetResult(value)) CloseModal(*overlay);
    };
    Button* cancel = nullptr;
    if (cancelText) {
        cancel = DialogButton(*cancelText, "TavlinSecondaryButton", Thickness{18, 7, 18, 7});
        cancel->setObjectName(QStringLiteral("DialogCancel"));
        // The button is also the connection's context, so the connection ends with it.
        QObject::connect(cancel, &QPushButton::clicked, cancel, [finish] { finish(false); });
    }
    Button* confirm = DialogButton(confirmText, "TavlinPrimaryButton", Thickness{20, 7, 20, 7});
    confirm->setObjectName(QStringLiteral("DialogConfirm"));
    QObject::connect(confirm, &QPushButton::clicked, confirm, [finish] { finish(true); });

    auto* content = new StackPanel(Qt::Vertical);
    content->Spacing(20);
    // The empty close action leaves the cross out of the header.
    content->Add(ModalHeader(DialogTitle(title, 19), nullptr, {}, true));
    auto* text = new TextBlock(message);
    text->Foreground("TextSecondary").FontSize(13);
    text->setWordWrap(true);
    text->setObjectName(QStringLiteral("DialogMessage"));
    content->Add(text);
    content->Add(ButtonRow(cancel, confirm));
    Border* card = CardFrame(content);
    card->MinWidth(380);
    // Qt's own setter takes pixels, so the limit is scaled here. The card's width stays between
    // 380 and 460 units, and the message wraps inside it.
    card->setMaximumWidth(InterfaceScale::ToPixelsRounded(460));

    const int id = TrackOpen([result] { result.Abandon(); });
    const Action no = [finish] { finish(false); };
    *overlay = ShowModal(card, PromptZIndex, no, no, true);
    const bool confirmed = co_await result;  // throws OperationCanceledError when the window went first
    ForgetOpen(id);
    co_return confirmed;
}

// An empty optional means cancelled, while an accepted empty text is a value: with no validator,
// confirming an empty box returns "". The text is returned as typed, without trimming.
QCoro::Task<std::optional<QString>> DialogKit::ShowNamePromptAsync(QString title, QString prompt, QString confirmText,
                                                                   QString initialText, Validator validator) {
    const CompletionSource<std::optional<QString>> result;
    auto overlay = std::make_shared<Border*>(nullptr);
    const auto finish = [this, result, overlay](std::optional<QString> value) {
        if (result.TrySetResult(std::move(value))) CloseModal(*overlay);
    };

    auto* box = new TextBox();
    box->setObjectName(QStringLiteral("NamePromptBox"));
    box->setText(initialText);
    // Each arg call fills the lowest marker still open, so the values must follow the order %1 to
    // %8. Sizes are scaled first because the style sheet takes pixels, and HexArgb keeps each
    // colour's alpha.
    box->setStyleSheet(QStringLiteral("QLineEdit { font-size: %1px; background-color: %2; border: %3px solid %4;"
                                      " border-radius: %5px; padding: %6px %7px; color: %8; }")
                           .arg(InterfaceScale::ToPixelsRounded(14))
                           .arg(ThemeManager::GetColor("PageBg").name(QColor::HexArgb))
                           .arg(InterfaceScale::ToPixelsRounded(1))
                           .arg(ThemeManager::GetColor("WhiteHair").name(QColor::HexArgb))
                           .arg(InterfaceScale::ToPixelsRounded(6))
                           .arg(InterfaceScale::ToPixelsRounded(4))
                           .arg(InterfaceScale::ToPixelsRounded(10))
                           .arg(ThemeManager::GetColor("TextPrimary").name(QColor::HexArgb)));
    auto* error = new TextBlock();
    error->setObjectName(QStringLiteral("NamePromptError"));
    error->Foreground("AccentRed").FontSize(11);
    error->setWordWrap(true);
    // Hidden, the line takes no room in the card until a text is rejected.
    error->hide();

    // Shared by Enter and the confirm button. A rejected text leaves the result unset, so the
    // dialog stays open and the user can try again.
    const Action submit = [finish, box, error, validator] {
        const QString text = box->text();
        // The validator returns the message to show, or nothing to accept; a missing validator
        // accepts any text.
        const std::optional<QString> message = validator ? validator(text) : std::nullopt;
        if (!message) {
            finish(text);
            return;
        }
        error->setText(*message);
        error->show();
    };
    const Action cancelled = [finish] { finish(std::nullopt); };
    // Installed once both actions and the error line exist, since the filter copies the actions
    // and keeps the pointer.
    box->installEventFilter(new PromptKeys(box, submit, cancelled, error));

    Button* cancel = DialogButton(QStringLiteral("Cancel"), "TavlinSecondaryButton", Thickness{18, 7, 18, 7});
    cancel->setObjectName(QStringLiteral("DialogCancel"));
    QObject::connect(cancel, &QPushButton::clicked, cancel, [cancelled] { cancelled(); });
    Button* confirm = DialogButton(confirmText, "TavlinPrimaryButton", Thickness{20, 7, 20, 7});
    confirm->setObjectName(QStringLiteral("DialogConfirm"));
    QObject::connect(confirm, &QPushButton::clicked, confirm, [submit] { submit(); });

    auto* content = new StackPanel(Qt::Vertical);
    content->Spacing(20);
    content->Add(ModalHeader(DialogTitle(title, 19), nullptr, {}, true));
    auto* text = new TextBlock(prompt);
    text->Foreground("TextSecondary").FontSize(13);
    text->setWordWrap(true);
    content->Add(text);
    content->Add(box);
    content->Add(error);
    content->Add(ButtonRow(cancel, confirm));
    Border* card = CardFrame(content);
    card->MinWidth(380);
    card->setMaximumWidth(InterfaceScale::ToPixelsRounded(460));

    // The overlay below gets no Escape action and takes no focus: the box's key filter deals with
    // Escape, and the box itself is focused next.
    const int id = TrackOpen([result] { result.Abandon(); });
    *overlay = ShowModal(card, PromptZIndex, cancelled, {}, false);
    // Focus waits until the box is part of the window. Selecting the initial text lets the first
    // typed character replace it.
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
    std::optional<QString> name = co_await result;  // throws OperationCanceledError when the window went first
    ForgetOpen(id);
    co_return name;
}

}  // namespace tavlin
