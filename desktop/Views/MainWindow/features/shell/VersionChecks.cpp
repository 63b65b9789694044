/*
 * Asks the server which client versions it offers and still supports, compares them with the
 * running one and turns the answer into a notice and an update dialog. A timer tick starts a
 * check, and so does a hub announcement after a drawn wait. The answer is kept in updateVersion_
 * and updateRequired_, from which both notice and dialog are built; the dialog then loads the
 * release notes, downloads and restarts. The window can close during any wait, so coroutines that
 * go on to use this object keep a copy of alive_ and test it first.
 */
#include "desktop/Views/MainWindow/features/shell/VersionChecks.h"

#include <QEvent>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <exception>
#include <random>

#include "api_contracts/client/ClientVersion.h"
#include "api_contracts/market/VersionInfoDto.h"
#include "client_core/account/AppNotice.h"
#include "client_core/account/NoticeBoard.h"
#include "client_core/api/ITavlinApiService.h"
#include "client_core/async/FireAndForget.h"
#include "client_core/async/OperationCanceledError.h"
#include "client_core/hubs/IUserHubService.h"
#include "client_core/text/ReleaseNotes.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/features/shell/DialogKit.h"
#include "desktop/elements/Border.h"
#include "desktop/elements/Button.h"
#include "desktop/elements/Grid.h"
#include "desktop/elements/ProgressBar.h"
#include "desktop/elements/StackPanel.h"
#include "desktop/elements/TextBlock.h"
#include "desktop/scale/InterfaceScale.h"
#include "desktop/updater/AppUpdater.h"

namespace tavlin {

namespace {

// ShowUpdateNotice clears by this name alone but sets a notice under the name, a colon and the
// version, as in "update:1.4.0". The two have to keep the same beginning.
constexpr const char* UpdateGroup = "update";
constexpr const char* FinishSentence = " Tavlin will download it, then restart to finish.";
constexpr const char* InstallFailed =
    "The update couldn't be installed. Try again — if it keeps failing, restart this device and try once more.";
constexpr const char* DownloadFailed =
    "The update couldn't be downloaded. Check your internet connection, then try again.";

QString Utf8(const char* text) { return QString::fromUtf8(text); }

Button* DialogButton(const QString& text, const char* theme, const Thickness& padding, const char* name) {
    auto* button = new Button();
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    // A theme name that isn't found leaves the button with its default look, and nothing is
    // reported.
    if (const auto found = DialogKit::FindControlTheme(QString::fromLatin1(theme))) button->ControlTheme(*found);
    button->Padding(padding);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QWidget* ReleaseNoteRow(const ReleaseNotesLine& line) {
    auto* text = new TextBlock(line.Text);
    text->setObjectName(QStringLiteral("ReleaseNoteText"));
    text->Foreground("TextPrimary").FontSize(13);
    text->setWordWrap(true);
    if (!line.Bullet) return text;
    auto* row = new Grid();
    // The text has a column of its own, so the wrapped lines of a long note line up under its
    // first word and not under the bullet.
    row->Columns({{GridLength::Auto()}, {GridLength::Star()}});
    auto* bullet = new TextBlock(Utf8("•"));
    bullet->Foreground("TextPrimary").FontSize(13);
    row->PlaceWithMargin(bullet, 0, 0, Thickness{0, 0, 8, 0}, Qt::AlignTop);
    row->Place(text, 0, 1);
    return row;
}

}  // namespace

// The controls of one open update dialog; a control gone with the window reads as null.
struct VersionChecks::UpdateDialog {
    QString Version;
    bool Required = false;
    // Set from the press until a failure is shown. Meanwhile the dialog can't be closed and
    // another press is ignored. It stays set once a restart is under way.
    bool Busy = false;
    // Which press of "Update and Restart" the percentages belong to.
    int Attempt = 0;
    // The coroutine that shows the dialog waits on this. Closing the dialog completes it; the
    // destructor abandons it instead.
    CompletionSource<bool> Closed;
    QPointer<Border> Overlay;
    QPointer<StackPanel> Notes;
    QPointer<ProgressBar> Progress;
    QPointer<TextBlock> Status;
    QPointer<Button> NotNow;
    QPointer<Button> Update;
};

VersionChecks::VersionChecks(MainWindow& window, ApiFactory api, IUserHubService& hub, NoticeBoard& notices,
                             std::function<AppUpdater&()> updater, std::string appVersion, Logger log,
                             VersionCheckSources sources)
    : window_(window),
      api_(std::move(api)),
      hub_(hub),
      notices_(notices),
      updater_(std::move(updater)),
      appVersion_(std::move(appVersion)),
      log_(std::move(log)),
      sources_(std::move(sources)) {}

VersionChecks::~VersionChecks() {
    *alive_ = false;
    // A negative id stands for no subscription.
    if (hubSubscription_ >= 0) hub_.NewAppVersion.Unsubscribe(hubSubscription_);
    {
        // An announcement being handled on the hub's thread right now finishes before the window goes.
        const std::lock_guard lock(relay_->Lock);
        // A handler that gets the lock after this finds no window and returns.
        relay_->Window = nullptr;
    }
    // Ends the coroutines still waiting on a dialog: they receive OperationCanceledError. alive_
    // is already false by now, so whatever they still run leaves this object alone.
    for (const CompletionSource<bool>& dialog : open_) dialog.Abandon();
}

// Drops the build part from the first plus on: "1.4.0+abc" gives "1.4.0", and "1.4.0" stays as it
// is. A missing or blank version gives "unknown", so the sentences built from it never have a gap.
QString VersionChecks::ShortVersion(const std::optional<QString>& version) {
    if (!version || version->trimmed().isEmpty()) return QStringLiteral("unknown");
    const qsizetype plus = version->indexOf(QLatin1Char('+'));
    return plus < 0 ? *version : version->left(plus);
}

// The clock can be supplied from outside, so the age test in OnVersionCheckTick needn't follow the
// system time.
QDateTime VersionChecks::Now() const { return sources_.UtcNow ? sources_.UtcNow() : QDateTime::currentDateTimeUtc(); }

int VersionChecks::DrawAnnouncementWait() {
    if (sources_.AnnouncementWaitSeconds) return sources_.AnnouncementWaitSeconds();
    // One generator for each thread, seeded at its first use, so drawing needs no lock.
    static thread_local std::mt19937 generator{std::random_device{}()};
    // Both ends are included, so a wait of 0 is possible. The even spread keeps clients that hear
    // of a version at the same moment from asking the server together.
    return std::uniform_int_distribution<int>(0, AnnouncementWaitLimit)(generator);
}

// A missing updater counts as not installed. ShowUpdateDialogAsync tests this before any dialog
// opens, which is why LoadReleaseNotesAsync and RunUpdateAsync call updater_() without a test of
// their own.
bool VersionChecks::UpdaterInstalled() { return updater_ && updater_().IsInstalled(); }

QCoro::Task<> VersionChecks::CheckClientVersionAsync() {
    const std::shared_ptr<bool> alive = alive_;
    // Counted until the check ends, its dialog included; not once the window went.
    struct Running {
        VersionChecks* Checks;
        std::shared_ptr<bool> Alive;
        // Runs on every way out of the coroutine, early returns and exceptions included. The flag
        // is shared because Checks may point to a destroyed object by then.
        ~Running() {
            if (*Alive) --Checks->checksRunning_;
        }
    };
    ++checksRunning_;
    const Running running{this, alive};
    try {
        // The local pointer keeps the API service alive for the whole wait, even if the window
        // goes meanwhile.
        std::shared_ptr<ITavlinApiService> api = api_();
        auto asking = api->GetVersionInfoAsync();
        const std::optional<VersionInfoDto> info = co_await asking;
        if (!*alive) co_return;
        if (!info) {
            versionCheckFailed_ = true;  // the API client logged its own failure
            co_return;
        }
        // Any answer counts as a check, whether or not it brings an update, and it takes back an
        // earlier failure.
        lastVersionCheckAt_ = Now();
        versionCheckFailed_ = false;
        const std::string& current = appVersion_;
        const QString shortCurrent = ShortVersion(QString::fromStdString(current));
        const std::optional<std::string>& latest = info->LatestClient();
        // The minimum is tested first, because a client below it can be behind the latest too and
        // must get the stricter form. Running 1.2.0 with minimum 1.3.0 and latest 1.5.0 makes
        // 1.5.0 a required update; with minimum 1.1.0 the second branch offers 1.5.0.
        if (ClientVersion::IsOlder(current, info->MinimumClient())) {
            // When the server names no latest version, the minimum itself is the one to update to.
            updateVersion_ = ShortVersion(QString::fromStdString(latest ? *latest : info->MinimumClient()));
            updateRequired_ = true;
            ShowUpdateNotice();
            if (!requiredDialogShown_) {
                // Set before the wait, because another check can run while the dialog is open.
                // Later checks only renew the notice and don't bring the dialog up again.
                requiredDialogShown_ = true;
                log_.Warning("Client {Current} is below the supported minimum {Minimum}", shortCurrent,
                             ShortVersion(QString::fromStdString(info->MinimumClient())));
                auto dialog = ShowUpdateDialogAsync();
                co_await dialog;
            }
        } else if (latest && ClientVersion::IsOlder(current, *latest)) {
            updateVersion_ = ShortVersion(QString::fromStdString(*latest));
            log_.Information("Update available: {Latest} (running {Current})", *updateVersion_, shortCurrent);
            ShowUpdateNotice();
        } else if (updateVersion_) {
            // Reached when an earlier check found an update that no longer applies, for example
            // because the server withdrew it. With no version left, ShowUpdateNotice removes the
            // notice.
            updateVersion_.reset();
            updateRequired_ = false;
            ShowUpdateNotice();
        }
    } catch (const std::exception& error) {
        // A failure that arrives after the window closed is dropped, since the fields and the
        // logger are gone with it.
        if (!*alive) co_return;
        versionCheckFailed_ = true;
        log_.Warning(error, "Version check failed — continuing without it");
    }
}

void VersionChecks::StartVersionCheckTimer() {
    // The timer doubles as the sign that this has already run, so a second call neither subscribes
    // again nor starts another timer.
    if (timer_ != nullptr) return;
    // Filled in before subscribing, so the first announcement already finds the window. The
    // handler holds the relay and not this object, because it may still be running on the hub's
    // thread when this object is destroyed.
    relay_->Window = &window_;
    // Raised on the hub's thread: only the wait is queued to the window's thread, where the wait is drawn
    // and the check later runs, like every other check.
    const std::shared_ptr<Relay> relay = relay_;
    hubSubscription_ = hub_.NewAppVersion.Subscribe([relay] {
        const std::lock_guard lock(relay->Lock);
        if (relay->Window == nullptr) return;
        MainWindow* window = relay->Window;
        // The window is the context of both the queued call and the single shot, so Qt drops
        // whichever is still pending when the window is destroyed.
        QMetaObject::invokeMethod(
            window,
            [window] {
                VersionChecks& checks = window->Versions();
                const int seconds = checks.DrawAnnouncementWait();
                QTimer::singleShot(std::chrono::seconds(seconds), window,
                                   [window] { FireAndForget(window->Versions().CheckClientVersionAsync()); });
            },
            Qt::QueuedConnection);
    });
    timer_ = new QTimer(&window_);
    timer_->setObjectName(QStringLiteral("VersionCheckTimer"));
    timer_->setInterval(VersionCheckInterval);
    QObject::connect(timer_, &QTimer::timeout, &window_, [this] { OnVersionCheckTick(); });
    timer_->start();
}

void VersionChecks::OnVersionCheckTick() {
    // Only an answered check counts, so a failed one is tried again at the next tick.
    if (VersionChecked() && lastVersionCheckAt_.secsTo(Now()) < std::chrono::seconds(VersionCheckMaxAge).count()) {
        // The last answer is younger than the limit, so this tick does nothing. An age of exactly
        // the limit already counts as old and leads to a new check.
        return;
    }
    FireAndForget(CheckClientVersionAsync());
}

void VersionChecks::ShowUpdateNotice() {
    // Taking a notice back goes through here as well: without a version, or without an installed
    // updater to act on it, the board is cleared.
    if (!updateVersion_ || !UpdaterInstalled()) {
        notices_.Clear(UpdateGroup);
        return;
    }
    const QString& version = *updateVersion_;
    const QString current = ShortVersion(AppVersion());
    AppNotice notice;
    notice.Id = std::string(UpdateGroup) + ":" + version.toStdString();
    notice.ActionLabel = "Update";
    if (updateRequired_) {
        notice.Title = "Update Required";
        notice.Message = ("This version of Tavlin (" + current + ") is no longer supported. Update to " + version +
                          " to keep using it.")
                             .toStdString();
        notice.Urgent = true;
    } else {
        notice.Title = "Update Available";
        notice.Message = (Utf8("Tavlin ") + version + Utf8(" is available — you're on ") + current + ".").toStdString();
        notice.Urgent = false;
    }
    notices_.Set(notice);
}

QCoro::Task<> VersionChecks::ShowUpdateDialogAsync() {
    if (!updateVersion_ || !UpdaterInstalled()) co_return;
    auto showing = ShowInPlaceUpdateAsync(*updateVersion_);
    co_await showing;
}

QCoro::Task<> VersionChecks::ShowInPlaceUpdateAsync(QString version) {
    // One dialog at a time. A second request returns at once and doesn't wait for the open one to
    // close.
    if (updateOverlay_) co_return;
    const std::shared_ptr<bool> alive = alive_;
    auto dialog = std::make_shared<UpdateDialog>();
    dialog->Version = version;
    // Fixed for the life of this dialog: a later check that changes updateRequired_ doesn't alter
    // its text or the ways to close it.
    dialog->Required = updateRequired_;
    const QString current = ShortVersion(AppVersion());

    auto* message = new TextBlock(
        (dialog->Required ? "This version of Tavlin (" + current + ") is no longer supported. Update to Tavlin " +
                                version + " to keep using it."
                          : Utf8("Tavlin ") + version + Utf8(" is available — you're on ") + current + ".") +
        Utf8(FinishSentence));
    message->setObjectName(QStringLiteral("UpdateMessage"));
    message->Foreground("TextSecondary").FontSize(13);
    message->setWordWrap(true);

    auto* notes = new StackPanel(Qt::Vertical);
    notes->setObjectName(QStringLiteral("UpdateNotes"));
    notes->Spacing(4);
    // Notes, progress and status sit in the card from the start but hidden, so
    // LoadReleaseNotesAsync and RunUpdateAsync only have to fill and show them.
    notes->hide();
    auto* progress = new ProgressBar();
    progress->setObjectName(QStringLiteral("UpdateProgress"));
    progress->setRange(0, 100);
    progress->Height(6);
    progress->hide();
    auto* status = new TextBlock();
    status->setObjectName(QStringLiteral("UpdateStatus"));
    status->Foreground("TextSecondary").FontSize(12);
    status->setWordWrap(true);
    status->hide();

    Button* notNow = DialogButton(QStringLiteral("Not Now"), "TavlinSecondaryButton", {18, 7, 18, 7}, "UpdateNotNow");
    Button* update =
        DialogButton(QStringLiteral("Update and Restart"), "TavlinPrimaryButton", {20, 7, 20, 7}, "UpdateAndRestart");
    if (dialog->Required) notNow->hide();
    auto* buttons = new StackPanel(Qt::Horizontal);
    buttons->Spacing(10);
    buttons->AddStretch();
    buttons->Add(notNow);
    buttons->Add(update);

    auto* title = new TextBlock(dialog->Required ? QStringLiteral("Update Required") : QStringLiteral("Update Tavlin"));
    title->setObjectName(QStringLiteral("UpdateTitle"));
    title->Foreground("TextPrimary").FontSize(19).Weight(700);

    auto* content = new StackPanel(Qt::Vertical);
    content->Spacing(16);
    content->Add(DialogKit::ModalHeader(title, nullptr, {}, true));
    content->Add(message);
    content->Add(notes);
    content->Add(progress);
    content->Add(status);
    content->Add(buttons);
    Border* card = DialogKit::CardFrame(content);
    card->setMinimumWidth(InterfaceScale::ToPixelsRounded(380));
    card->setMaximumWidth(InterfaceScale::ToPixelsRounded(460));

    dialog->Notes = notes;
    dialog->Progress = progress;
    dialog->Status = status;
    dialog->NotNow = notNow;
    dialog->Update = update;

    // The handlers hold the dialog's state weakly and the coroutines own it. Once the last of
    // those has ended, lock gives null and a late click does nothing.
    const std::weak_ptr<UpdateDialog> weak = dialog;
    const auto close = [this, weak] {
        const auto open = weak.lock();
        // One test for the button and for both dismiss actions given to ShowModal: a running
        // download or a required update keeps the dialog open.
        if (!open || open->Busy || open->Required) return;
        if (open->Overlay) window_.Dialogs().CloseModal(open->Overlay);
        // Cleared before the wait is completed, so code that resumes from it can open the next
        // dialog.
        updateOverlay_ = nullptr;
        open->Closed.TrySetResult(true);
    };
    DialogKit::Action dismiss;
    // For a required update the action stays empty, which leaves ShowModal with nothing to close
    // the dialog by; the Not Now button is hidden too.
    if (!dialog->Required) dismiss = close;
    dialog->Overlay = window_.Dialogs().ShowModal(card, DialogKit::UpdateZIndex, dismiss, dismiss, true);
    dialog->Overlay->setObjectName(QStringLiteral("UpdateOverlay"));
    updateOverlay_ = dialog->Overlay;
    QObject::connect(notNow, &QPushButton::clicked, notNow, close);
    QObject::connect(update, &QPushButton::clicked, update, [this, weak] {
        // RunUpdateAsync sets Busy before its first wait, so the second press of a double click
        // ends here.
        if (const auto open = weak.lock(); open && !open->Busy) FireAndForget(RunUpdateAsync(open));
    });
    // Finished waits go before the new one is added, so the list doesn't grow with every dialog
    // shown. What remains is for the destructor to abandon.
    std::erase_if(open_, [](const CompletionSource<bool>& wait) { return wait.IsCompleted(); });
    open_.push_back(dialog->Closed);

    // Not waited for: the dialog can be used before the notes arrive, or if they never do.
    FireAndForget(LoadReleaseNotesAsync(dialog, version));
    try {
        // Completed by the close action. That action refuses a required update, so the wait of a
        // required dialog ends only through the catch below.
        co_await dialog->Closed;
    } catch (const OperationCanceledError&) {
        co_return;  // the window went with the dialog
    }
    (void)alive;
}

QCoro::Task<> VersionChecks::LoadReleaseNotesAsync(std::shared_ptr<UpdateDialog> dialog, QString version) {
    const std::shared_ptr<bool> alive = alive_;
    AppUpdater& updater = updater_();
    ++updaterBusy_;
    auto reading = updater.WhatsNewAsync();
    const std::optional<QString> text = co_await reading;
    // Leaves updaterBusy_ alone, as the counter is gone together with this object.
    if (!*alive) co_return;
    --updaterBusy_;
    // The panel is null when the dialog's controls were destroyed during the wait. Without a text
    // it stays hidden, so no heading stands over nothing.
    if (!dialog->Notes || !text) co_return;
    auto* heading = new TextBlock("WHAT'S NEW IN " + version);
    heading->setObjectName(QStringLiteral("UpdateNotesHeading"));
    heading->Foreground("TextSecondary").FontSize(11).Weight(600);
    dialog->Notes->Add(heading);
    for (const ReleaseNotesLine& line : ReleaseNotes::Lines(*text)) dialog->Notes->Add(ReleaseNoteRow(line));
    dialog->Notes->show();
}

QCoro::Task<> VersionChecks::RunUpdateAsync(std::shared_ptr<UpdateDialog> dialog) {
    const std::shared_ptr<bool> alive = alive_;
    dialog->Busy = true;
    // The number is copied into show below. After a failure and another press, a late percentage
    // of attempt 1 meets Attempt 2 and is dropped.
    const int attempt = ++dialog->Attempt;
    dialog->NotNow->setEnabled(false);
    dialog->Update->setEnabled(false);
    // Another try uses the same bar, which may still stand at the percentage the last one reached.
    dialog->Progress->setValue(0);
    dialog->Progress->show();
    dialog->Status->setText(Utf8("Downloading…"));
    dialog->Status->show();

    // A percentage shows only while this attempt downloads: one that comes late (queued from another
    // thread) never covers the outcome. From another thread it is queued to the dialog's.
    const std::weak_ptr<UpdateDialog> weak = dialog;
    const auto show = [weak, attempt](int percent) {
        const auto open = weak.lock();
        if (!open || !open->Busy || open->Attempt != attempt || !open->Progress || !open->Status) return;
        open->Status->setText(Utf8("Downloading… ") + QString::number(percent) + "%");
        open->Progress->setValue(percent);
    };
    const QPointer<ProgressBar> bar = dialog->Progress;
    const auto progress = [bar, show](int percent) {
        QObject* context = bar.data();
        if (context == nullptr) return;
        if (QThread::currentThread() == context->thread()) {
            show(percent);
        } else {
            // The bar serves as the context, so a percentage still queued when it is destroyed is
            // dropped.
            QMetaObject::invokeMethod(
                context, [show, percent] { show(percent); }, Qt::QueuedConnection);
        }
    };
    AppUpdater& updater = updater_();
    ++updaterBusy_;
    auto downloading = updater.DownloadAsync(progress);
    const std::optional<QString> downloaded = co_await downloading;
    if (!*alive) co_return;  // the window closed during the download
    --updaterBusy_;
    // The dialog's overlay can be gone while the window stays. The run then ends here, and even a
    // finished download isn't applied.
    if (!dialog->Overlay) co_return;

    // Stands for a download that gave nothing; it is replaced below when the download worked but
    // applying it didn't.
    const char* failure = DownloadFailed;
    if (downloaded) {
        dialog->Status->setText(Utf8("Restarting…"));
        // The results-panel height (strategy workspace) and the window bounds are saved first.
        window_.Startup().Step("SaveResultsPanelHeight");
        window_.Startup().Step("SaveWindowBounds");
        // On true the dialog stays busy and keeps saying that it restarts. On false the code falls
        // through to the failure text and offers another try.
        if (updater.ApplyAndRestart()) co_return;
        failure = InstallFailed;
    }
    // From here the dialog can be used again: an optional one can be closed, and the next press
    // starts a new attempt in the same card.
    dialog->Busy = false;
    dialog->Progress->hide();
    dialog->Status->setText(Utf8(failure));
    dialog->Status->show();
    dialog->Update->setText(QStringLiteral("Try Again"));
    // In a required dialog the button remains hidden, since enabling it doesn't show it.
    dialog->NotNow->setEnabled(true);
    dialog->Update->setEnabled(true);
}

}  // namespace tavlin
