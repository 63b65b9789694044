#pragma once

#include <QString>
#include <functional>
#include <map>
#include <optional>

#include <qcoro/qcorotask.h>

class QWidget;

namespace tavlin {

class Border;
class MainWindow;
class TavlinOrb;
class TextBlock;

// The window's dialogs are overlays of its root grid: a dimmed layer over every cell holding one centred
// card. This kit is the host (`ShowModal`), the card header and three ready-made dialogs whose outcome
// is an asynchronous result: completed once, on the UI thread, resuming its awaiters on a later turn
// of the event loop. When the window goes, the results still open are cancelled (their awaiters resume
// with OperationCanceledError and touch nothing of the window).
class DialogKit {
public:
    // Z-indices of the window's dialogs: a higher one covers a lower one.
    static constexpr int PromptZIndex = 1000;
    static constexpr int CardZIndex = 1500;
    static constexpr int AboutZIndex = 2100;
    static constexpr int UpdateZIndex = 5000;
    // The dimmed layer's colour: fixed, it does not follow the theme.
    static constexpr unsigned BackdropArgb = 0xB0000000;

    using Action = std::function<void()>;
    using BodyBuilder = std::function<QWidget*(Action close)>;
    using Validator = std::function<std::optional<QString>(const QString&)>;

    explicit DialogKit(MainWindow& window);
    ~DialogKit();
    DialogKit(const DialogKit&) = delete;
    DialogKit& operator=(const DialogKit&) = delete;

    // Lays an overlay holding the card over the root grid. A press on the dimmed area (never on the
    // card) runs `backdrop`; Escape inside the overlay runs `escape`; with `takeFocus` the overlay takes
    // the keyboard focus, so Escape works before anything was clicked. The caller closes it with
    // CloseModal.
    Border* ShowModal(QWidget* card, int zIndex, Action backdrop = {}, Action escape = {}, bool takeFocus = false);
    // Removes the overlay from the root grid; false when it is not open (closed before, or never shown).
    bool CloseModal(QWidget* overlay);

    // The card header: the title alone, or with a subtitle below; with the orb, the brand orb to its
    // left and, when a close action is given, the close glyph to its right. The plain header never has
    // a close button.
    static QWidget* ModalHeader(TextBlock* title, QWidget* subtitle, const Action& close, bool orb);
    static TavlinOrb* BrandOrb(double size);
    static Border* CloseGlyph(Action close);
    // The button look defined under the key, or none (a missing key leaves the default look).
    static std::optional<QString> FindControlTheme(const QString& key);
    // The shared card frame of the window's dialogs.
    static Border* CardFrame(QWidget* content);

    // A titled card with the orb and a close glyph; the body gets the card's close action. Completes
    // when the card closes (glyph, backdrop, Escape or the body's own buttons).
    QCoro::Task<> ShowSimpleCardAsync(QString title, BodyBuilder body, double width);
    // True only from the confirm button; cancel, backdrop and Escape give false. Without a cancel text
    // there is no cancel button.
    QCoro::Task<bool> ShowConfirmAsync(QString title, QString message, QString confirmText,
                                       std::optional<QString> cancelText = std::nullopt);
    // One line of text: the text as typed (never trimmed; an empty box gives ""), or none when
    // cancelled. A validator's message keeps the dialog open.
    QCoro::Task<std::optional<QString>> ShowNamePromptAsync(QString title, QString prompt, QString confirmText,
                                                            QString initialText, Validator validator = {});

    // How many ready-made dialogs are open now.
    std::size_t OpenDialogCount() const { return cancels_.size(); }

private:
    // Registers a ready-made dialog's cancel, run if the window goes first; the id forgets it.
    int TrackOpen(Action cancel);
    void ForgetOpen(int id);

    MainWindow& window_;
    std::map<int, Action> cancels_;
    int nextId_ = 0;
};

}  // namespace tavlin
