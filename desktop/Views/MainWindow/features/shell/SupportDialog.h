#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "api_contracts/support/SupportMessageDto.h"
#include "client_core/logging/Logger.h"
#include "desktop/elements/ColorRef.h"

class QCheckBox;
class QPlainTextEdit;

namespace tavlin {

class Border;
class Button;
class ComboBox;
class IAuthSession;
class ITavlinApiService;
class MainWindow;
class TextBlock;
class TextBox;

// One dialog for feedback, bug reports and questions: a kind, a message, a reply address when nobody is
// signed in, and for a bug the scrubbed tail of the application log. Sent to the server's support call;
// a sent message turns the card into a short confirmation, a failed one leaves everything for another
// try. Opened from the sign-in screens it wears their dark front-door look.
class SupportDialog {
public:
    static constexpr int MaxMessageLength = 10000;
    static constexpr int LogLines = 400;
    // Where a user writes when sending failed; the failure line's mail link opens a message to it.
    static constexpr const char* SupportEmail = "support@tavlin.app";

    using ApiSource = std::function<std::shared_ptr<ITavlinApiService>()>;
    // The last lines of the application's log; called on a pool thread.
    using LogSource = std::function<QStringList(int count)>;

    struct Sources {
        ApiSource Api;
        LogSource ReadLog;
        QString Home;            // the user's home folder, shown as "~" in the excerpt
        std::string AppVersion;  // the build's version text ("1.2.3+abc")
    };

    SupportDialog(MainWindow& window, IAuthSession& session, Sources sources, Logger log);
    ~SupportDialog();
    SupportDialog(const SupportDialog&) = delete;
    SupportDialog& operator=(const SupportDialog&) = delete;

    // The dialog with the kind preselected ("Feedback", "Bug" or "Question"; another text selects the
    // first). An open one is replaced.
    void ShowSupportDialog(const QString& kind);
    void ShowFeedbackDialog() { ShowSupportDialog(QStringLiteral("Feedback")); }
    void ShowSupportDialog() { ShowSupportDialog(QStringLiteral("Question")); }
    void SetStatus(const QString& text, const ColorRef& brush);
    bool IsBugSelected() const;

    // Major.minor.build of a version text ("1.2.3+abc" gives "1.2.3", "2.0" gives "2.0.0"); none without
    // a leading number.
    static std::optional<std::string> ThreePartVersion(const std::string& version);
    // The operating system as the kernel describes itself: name, release and version.
    static std::string OsDescription();

    // The open dialog's parts (null while closed) for the window's tests.
    Border* Overlay() const;
    Border* Card() const;
    ComboBox* KindList() const;
    QPlainTextEdit* MessageBox() const;
    TextBox* ReplyBox() const;
    QWidget* LogRow() const;
    QCheckBox* LogCheck() const;
    TextBlock* StatusLine() const;
    Button* SendButton() const;
    Button* CancelButton() const;
    bool FrontDoor() const { return frontDoor_; }
    // Sends still waiting on the log excerpt or the server, also of dialogs closed meanwhile.
    int SendsRunning() const { return sendsRunning_; }

private:
    ColorRef Colour(const char* key) const;
    void UpdateLogRow();
    QCoro::Task<> SendAsync();
    void ShowSent();
    void ShowFailure();
    void Close();

    MainWindow& window_;
    IAuthSession& session_;
    Sources sources_;
    Logger log_;
    bool frontDoor_ = false;
    // Each opening counts up: a send resumes into its own dialog only.
    int opened_ = 0;
    int sendsRunning_ = 0;
    std::function<std::optional<std::string>()> replyAddress_;
    QPointer<Border> overlay_;
    QPointer<Border> card_;
    QPointer<ComboBox> kinds_;
    QPointer<QPlainTextEdit> message_;
    QPointer<TextBox> reply_;
    QPointer<QWidget> logRow_;
    QPointer<QCheckBox> logCheck_;
    QPointer<TextBlock> status_;
    QPointer<Button> send_;
    QPointer<Button> cancel_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavlin
