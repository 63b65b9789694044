// The version checks against the development server: what each answer offers, the notice it posts, the
// update dialog it opens, the hourly tick and the hub's announcement, and the in-place update with its
// progress, failures and restart into an installed copy laid out in a temporary folder.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QThread>
#include <atomic>
#include <thread>

#include "api_contracts/market/VersionInfoDto.h"
#include "api_contracts/registry/ApiJsonContext.h"
#include "client_core/hubs/IUserHubService.h"
#include "desktop/app/ApplicationStyles.h"
#include "desktop/elements/ProgressBar.h"
#include "desktop/elements/StackPanel.h"
#include "golden/GoldenImage.h"
#include "tests/desktop/Views/features/shell/UpdateTestSupport.h"

namespace tavlin::testing {
namespace {

// Scripts the version answers of a local server, starts the window against it and looks at what a
// check leaves behind: the offered version, the required flag, the notice board and the dialog.
// Publish puts an update package into the feed folder and comes before Start wherever a test uses
// both. Checks and downloads finish while the event loop turns, so tests spin until ChecksRunning
// or UpdaterBusy is back at zero before they compare results. Tables that need a new window for
// each row call TearDown, clear what was recorded and call SetUp again.
class VersionChecksTest : public UpdateWindowTest {};

// The text is cut at its first plus sign, so "1.4.2+abc+def" gives "1.4.2" and not "1.4.2+abc". A
// missing text, an empty one and one of white space alone all read as "unknown".
TEST(ShortVersionTest, DropsBuildMetadataAndNamesTheUnknown) {
    const struct {
        std::optional<QString> Text;
        const char* Shown;
    } cases[] = {
        {QStringLiteral("1.2.3+build.7"), "1.2.3"}, {QStringLiteral("1.4.2+abc+def"), "1.4.2"},
        {QStringLiteral("1.4.2"), "1.4.2"},         {QStringLiteral(""), "unknown"},
        {QStringLiteral("  \t "), "unknown"},       {std::nullopt, "unknown"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VersionChecks::ShortVersion(c.Text), QString::fromLatin1(c.Shown))
            << c.Text.value_or("(none)").toStdString();
    }
}

// What the start-up check makes of each answer, on an installed copy.
TEST_F(VersionChecksTest, StartUpAnswersTable) {
    struct Case {
        const char* Name;
        Answer Given;
        // Empty when nothing is to be offered. It also gives the expected notice id, so a row with
        // a notice title must have a value here.
        std::optional<QString> Offered;
        bool Required;
        const char* NoticeTitle;  // none: no notice
        bool DialogOpen;
    };
    // The running copy is 0.1.0. A minimum of 0.2.0 lies above it and makes the update required;
    // with no latest version given, the minimum itself is offered. A latest of 0.3.0+ci.4 is newer
    // and is offered as 0.3.0, while 0.1.0 equals the running version and offers nothing. Versions
    // that do not parse offer nothing either.
    const Case cases[] = {
        {"below the minimum", {"0.2.0", "0.3.0"}, QStringLiteral("0.3.0"), true, "Update Required", true},
        {"below the minimum, no latest",
         {"0.2.0", std::nullopt},
         QStringLiteral("0.2.0"),
         true,
         "Update Required",
         true},
        {"only a newer latest", {"0.0.0", "0.3.0+ci.4"}, QStringLiteral("0.3.0"), false, "Update Available", false},
        {"up to date", {"0.0.0", "0.1.0"}, std::nullopt, false, nullptr, false},
        {"versions that do not parse", {"zero", "three"}, std::nullopt, false, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Publish();
        Start(c.Given);
        EXPECT_EQ(Versions().UpdateVersion(), c.Offered);
        EXPECT_EQ(Versions().UpdateRequired(), c.Required);
        // Holds for the row with "zero" and "three" too: an answer that arrives but cannot be
        // compared still counts as a check that was made, not as one that failed.
        EXPECT_TRUE(Versions().VersionChecked());
        EXPECT_FALSE(Versions().VersionCheckFailed());
        if (c.NoticeTitle == nullptr) {
            EXPECT_TRUE(Board().Notices().empty());
            EXPECT_FALSE(window->NotificationsBadge->isVisibleTo(window.get()));
        } else {
            // An assertion that ends the test, because the next lines index the first notice.
            ASSERT_EQ(Board().Notices().size(), 1U);
            EXPECT_EQ(Board().Notices()[0].Title, c.NoticeTitle);
            // The id is built from the offered version, as in "update:0.3.0", without build
            // metadata.
            EXPECT_EQ(Board().Notices()[0].Id, "update:" + c.Offered->toStdString());
            EXPECT_EQ(Board().Notices()[0].Urgent, c.Required);
            EXPECT_TRUE(window->NotificationsBadge->isVisibleTo(window.get()));
            EXPECT_EQ(window->NotificationsBadgeText->text(), "1");
        }
        EXPECT_EQ(UpdateDialogs(), c.DialogOpen ? 1 : 0);
        // A required dialog holds start-up: the hourly timer has not started.
        EXPECT_EQ(window->Startup().Finished(), !c.DialogOpen);
        // The timer pointer is null until start-up has finished, so it is compared with null here
        // and not asked whether it is active.
        EXPECT_EQ(Versions().CheckTimer() != nullptr, !c.DialogOpen);
        // GoogleTest runs SetUp and TearDown once around the whole body, so the loop does it for
        // each row. The closing SetUp leaves a live fixture for the next row and, after the last
        // one, for the framework's own TearDown.
        TearDown();
        steps.clear();
        SetUp();
    }
}

// The answer puts 0.1.0 below the minimum, so the dialog has no way out but the update. The test
// tries each way of closing the optional dialog, then each call that could open a second one.
TEST_F(VersionChecksTest, TheRequiredDialogCannotBeDismissedAndOpensOncePerRun) {
    Publish();
    Start({"0.2.0", "0.3.0"});
    ASSERT_EQ(UpdateDialogs(), 1);
    EXPECT_EQ(InUpdate<TextBlock>("UpdateTitle")->text(), "Update Required");
    EXPECT_FALSE(InUpdate<Button>("UpdateNotNow")->isVisibleTo(window.get()));
    EXPECT_TRUE(
        InUpdate<TextBlock>("UpdateMessage")
            ->text()
            .startsWith(
                "This version of Tavlin (0.1.0) is no longer supported. Update to Tavlin 0.3.0 to keep using it."));
    EXPECT_EQ(services->Log().Count(LogLevel::Warning, "Client 0.1.0 is below the supported minimum 0.2.0"), 1U);

    // The pointer is kept so that the later comparison proves the same overlay stayed open, not
    // that one closed and another took its place.
    Border* overlay = Versions().UpdateOverlay();
    // A point near the overlay's corner lies outside the card, so the click lands on the backdrop.
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(overlay, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(Versions().UpdateOverlay(), overlay);
    // Later checks, the notice's action and About's link open nothing more.
    FireAndForget(Versions().CheckClientVersionAsync());
    FireAndForget(Versions().ShowUpdateDialogAsync());
    // The predicate is never true, so this runs events for its whole time limit. Nothing is
    // expected to happen, and there is no condition to wait for.
    SpinUntil([&] { return false; }, 100);
    EXPECT_EQ(UpdateDialogs(), 1);
    // The second check got the same answer, yet the warning was logged just once, as the dialog
    // was opened just once.
    EXPECT_EQ(services->Log().Count(LogLevel::Warning, "below the supported minimum"), 1U);
    EXPECT_FALSE(window->Startup().Finished());
}

// The rows share one window and their order matters, since each check starts from what the row
// before left. After 0.4.0 became required, the next answer lowers the minimum to 0.0.0 but offers
// 0.5.0, and the update stays required. The last row offers nothing, which clears the offer, the
// flag and the notice together.
TEST_F(VersionChecksTest, AnswersFollowOneAnotherTable) {
    // Each row: the answer, then what the board and the offer are after the check.
    struct Row {
        Answer Given;
        std::optional<QString> Offered;
        bool Required;
        const char* NoticeTitle;
    };
    const Row rows[] = {
        {{"0.0.0", "0.3.0"}, QStringLiteral("0.3.0"), false, "Update Available"},
        {{"0.0.0", "0.1.0"}, std::nullopt, false, nullptr},  // lowered: the notice is withdrawn
        {{"0.0.0", "0.4.0"}, QStringLiteral("0.4.0"), false, "Update Available"},
        {{"0.2.0", "0.4.0"}, QStringLiteral("0.4.0"), true, "Update Required"},
        {{"0.0.0", "0.5.0"}, QStringLiteral("0.5.0"), true, "Update Required"},  // stays required
        {{"0.0.0", std::nullopt}, std::nullopt, false, nullptr},
    };
    Publish();
    // The first answer equals the running version, so the board is empty and nothing is offered
    // before the first row.
    Start({"0.0.0", "0.1.0"});
    int row = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(row++);
        SetAnswer(r.Given);
        Check();
        // A required dialog opened once; it is not what this table is about.
        if (Border* open = Versions().UpdateOverlay()) window->Dialogs().CloseModal(open);
        EXPECT_EQ(Versions().UpdateVersion(), r.Offered);
        EXPECT_EQ(Versions().UpdateRequired(), r.Required);
        if (r.NoticeTitle == nullptr) {
            EXPECT_TRUE(Board().Notices().empty());
        } else {
            // A new offer replaces the old notice and does not join it. From the third row to the
            // fourth the id stays "update:0.4.0" while the title changes; in the fifth the id
            // changes as well.
            ASSERT_EQ(Board().Notices().size(), 1U);
            EXPECT_EQ(Board().Notices()[0].Title, r.NoticeTitle);
            EXPECT_EQ(Board().Notices()[0].Id, "update:" + r.Offered->toStdString());
        }
    }
}

// Error codes, a body that is not JSON and a dropped connection are all treated alike: the failure
// flag is set and the earlier offer of 0.3.0 is kept.
TEST_F(VersionChecksTest, AnswersThatFailTable) {
    struct Case {
        const char* Name;
        devserver::ScriptedResponse Response;
    };
    const Case cases[] = {
        {"500", devserver::ScriptedResponse::Error(500, "boom")},
        {"404", devserver::ScriptedResponse::Error(404, "gone")},
        {"not JSON", devserver::ScriptedResponse::Json("<html>")},
        {"dropped", devserver::ScriptedResponse::Dropped()},
    };
    Publish();
    Start({"0.0.0", "0.3.0"});
    ASSERT_EQ(Versions().UpdateVersion(), QStringLiteral("0.3.0"));
    // Taken after a good answer, to show below that a failed check does not move this time. The
    // hourly tick measures the age of the last answer from it.
    QDateTime answered = Versions().LastVersionCheckAt();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Every request gets the failing response, so a repeated request within the check could
        // not find a good one.
        AnswerEveryCheck(c.Response);
        Check();
        EXPECT_TRUE(Versions().VersionCheckFailed());
        EXPECT_EQ(Versions().LastVersionCheckAt(), answered);
        // What was known stays, and nothing is said about it.
        EXPECT_EQ(Versions().UpdateVersion(), QStringLiteral("0.3.0"));
        EXPECT_EQ(Board().Notices().size(), 1U);
        EXPECT_EQ(UpdateDialogs(), 0);
        // A good answer between the rows clears the flag, so that the next row has to set it by
        // its own failure.
        AnswerVersions();
        Check();
        EXPECT_FALSE(Versions().VersionCheckFailed());
        // The good check moved the time forward, so the next row compares with the new value.
        answered = Versions().LastVersionCheckAt();
    }
}

TEST_F(VersionChecksTest, AFailedStartUpCheckLeavesNothingButTheFlag) {
    // Queued before Start so that the start-up request meets it, and used for one response only.
    // The answer handed to Start would have required an update, so any trace of an offer below
    // would show that the failure was not respected.
    server->Http().Route("GET", "/api/version").RespondOnce(devserver::ScriptedResponse::Error(500, "boom"));
    Start({"0.2.0", "0.3.0"});
    EXPECT_TRUE(window->Startup().Finished());
    EXPECT_TRUE(Versions().VersionCheckFailed());
    // Unlike an answer with unreadable versions, a request that failed does not count as checked.
    EXPECT_FALSE(Versions().VersionChecked());
    EXPECT_FALSE(Versions().UpdateVersion().has_value());
    EXPECT_EQ(UpdateDialogs(), 0);
    EXPECT_TRUE(Board().Notices().empty());
}

TEST_F(VersionChecksTest, ACopyThatIsNotInstalledPostsNoNoticeAndOpensNoDialog) {
    Publish();
    // The second argument starts the window as a copy that is not installed. The version is still
    // looked up and offered, but the parts that lead to an in-place update stay away.
    Start({"0.2.0", "0.3.0"}, false);
    EXPECT_EQ(Versions().UpdateVersion(), QStringLiteral("0.3.0"));
    // Set although no dialog opened: the flag says that the required dialog has had its turn in
    // this run, not that it was seen.
    EXPECT_TRUE(Versions().RequiredDialogShown());
    EXPECT_EQ(UpdateDialogs(), 0);
    EXPECT_TRUE(Board().Notices().empty());
    // The same answer holds start-up on an installed copy. Here no dialog is open to wait for, so
    // start-up runs to its end.
    EXPECT_TRUE(window->Startup().Finished());
}

// The hourly tick over an injected clock: a request only once the last answer is a day old, and on
// every tick while checks fail.
TEST_F(VersionChecksTest, TheHourlyTickChecksOnceADayAndRetriesFailures) {
    // The clock is shared between the test and the function given to the window, so advancing it
    // here changes what the next tick reads.
    auto now = std::make_shared<QDateTime>(QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC));
    VersionCheckSources sources;
    sources.UtcNow = [now] { return *now; };
    // Atomic so that the route's handler may count from whichever thread the server runs it on.
    auto asked = std::make_shared<std::atomic<int>>(0);
    Publish();
    Start({"0.0.0", "0.1.0"}, true, sources);
    ASSERT_NE(Versions().CheckTimer(), nullptr);
    EXPECT_EQ(Versions().CheckTimer()->interval(), 3600 * 1000);
    // The route is replaced after Start, so the request made at start-up is not counted.
    server->Http().Route("GET", "/api/version").Respond([asked](const devserver::RecordedRequest&) {
        ++*asked;
        return devserver::ScriptedResponse::Json(
            QByteArray::fromStdString(ApiJsonContext::Write(VersionInfoDto("dev", "0.0.0", "0.1.0", {}))));
    });
    // The tick is called directly instead of waiting an hour for the timer. Waiting for zero
    // running checks matters for the ticks that do send a request, since the counter is read
    // straight after.
    const auto tick = [&] {
        Versions().OnVersionCheckTick();
        SpinUntil([&] { return Versions().ChecksRunning() == 0; });
    };
    // These ticks fall 1 to 23 hours after the start-up's answer, each short of a day, so the
    // server sees no request.
    for (int hour = 1; hour < 24; ++hour) {
        *now = now->addSecs(3600);
        tick();
    }
    EXPECT_EQ(*asked, 0);
    *now = now->addSecs(3600);  // 24 hours since the start-up's answer
    tick();
    EXPECT_EQ(*asked, 1);
    EXPECT_EQ(Versions().LastVersionCheckAt(), *now);

    // The failing handler goes on with the same counter, so the final number includes the one
    // request already made.
    server->Http().Route("GET", "/api/version").Respond([asked](const devserver::RecordedRequest&) {
        ++*asked;
        return devserver::ScriptedResponse::Error(503, "down");
    });
    *now = now->addSecs(24 * 3600);
    // The clock stands still at 24 hours after the last good answer. A failed check does not move
    // that time, so the answer stays a day old and each of the three ticks asks again.
    for (int i = 0; i < 3; ++i) {
        tick();
        EXPECT_TRUE(Versions().VersionCheckFailed());
    }
    // One request from the daily check and three from the failing ticks.
    EXPECT_EQ(*asked, 4);
}

// The hub announces on its own thread; the wait is drawn and the check run on the window's thread.
TEST_F(VersionChecksTest, HubAnnouncementsCheckAfterTheirOwnWaitsOnTheWindowThread) {
    // The vector has no lock. It relies on the draws being made on the window's thread, which the
    // test goes on to check.
    auto draws = std::make_shared<std::vector<Qt::HANDLE>>();
    VersionCheckSources sources;
    sources.AnnouncementWaitSeconds = [draws] {
        draws->push_back(QThread::currentThreadId());
        return 0;
    };
    Publish();
    Start({"0.0.0", "0.1.0"}, true, sources);
    ASSERT_NE(Versions().CheckTimer(), nullptr);
    // Set after start-up has received 0.1.0, so an offer of 0.3.0 can only come from a check that
    // an announcement began.
    SetAnswer({"0.0.0", "0.3.0"});
    auto hub = services->Services().Get<IUserHubService>();
    std::thread announcer([hub] {
        hub->NewAppVersion.Raise();
        hub->NewAppVersion.Raise();
    });
    // Joining blocks the window's thread until both announcements have returned, so raising one
    // must not wait for that thread. The work they queue runs in the spin that follows.
    announcer.join();
    // Both conditions are needed: the first check can bring the offer while the second is still
    // running.
    ASSERT_TRUE(SpinUntil([&] { return Versions().UpdateVersion().has_value() && Versions().ChecksRunning() == 0; }));
    // Two announcements draw two waits; the second is not folded into the first.
    ASSERT_EQ(draws->size(), 2U);
    for (Qt::HANDLE thread : *draws) EXPECT_EQ(thread, QThread::currentThreadId());
    // Both checks found the same version, and the board still holds one notice for it.
    EXPECT_EQ(Board().Notices().size(), 1U);
}

TEST_F(VersionChecksTest, AnAnnouncementAfterTheWindowWentReachesNothing) {
    VersionCheckSources sources;
    sources.AnnouncementWaitSeconds = [] { return 0; };
    Publish();
    Start({"0.0.0", "0.1.0"}, true, sources);
    auto hub = services->Services().Get<IUserHubService>();
    // The hub was fetched beforehand and is used after the window is destroyed, so a subscription
    // left behind would call into a dead object.
    window.reset();
    std::thread announcer([hub] { hub->NewAppVersion.Raise(); });
    announcer.join();
    // Runs whatever the announcement may have queued. There is no value to compare: the test
    // passes when nothing touches the destroyed window.
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
}

TEST_F(VersionChecksTest, TheAvailableDialogShowsNotesAndClosesWithNotNowEscapeOrTheBackdrop) {
    Publish();
    Start({"0.0.0", "0.3.0"});
    // Each closer looks its button or overlay up when it is called, because every round opens a
    // new dialog and pointers from the last round would be stale.
    const std::function<void()> closers[] = {
        [&] { QTest::mouseClick(InUpdate<Button>("UpdateNotNow"), Qt::LeftButton); },
        [&] { QTest::keyClick(Versions().UpdateOverlay(), Qt::Key_Escape); },
        [&] { QTest::mouseClick(Versions().UpdateOverlay(), Qt::LeftButton, {}, QPoint(5, 5)); },
    };
    for (const auto& close : closers) {
        FireAndForget(Versions().ShowUpdateDialogAsync());
        FireAndForget(Versions().ShowUpdateDialogAsync());  // asked twice: one dialog
        ASSERT_EQ(UpdateDialogs(), 1);
        EXPECT_EQ(InUpdate<TextBlock>("UpdateTitle")->text(), "Update Tavlin");
        EXPECT_TRUE(InUpdate<Button>("UpdateNotNow")->isVisibleTo(window.get()));
        EXPECT_EQ(InUpdate<TextBlock>("UpdateMessage")->text(),
                  QString::fromUtf8("Tavlin 0.3.0 is available — you're on 0.1.0. Tavlin will download it, then "
                                    "restart to finish."));
        // The notes arrive after the dialog has opened, so their panel becomes visible some turns
        // of the event loop later.
        ASSERT_TRUE(SpinUntil([&] { return InUpdate<StackPanel>("UpdateNotes")->isVisibleTo(window.get()); }));
        QStringList lines;
        // Collects the panel's text blocks in order: the heading first, then a bullet and its text
        // for each note, which makes five entries for two notes.
        for (auto* text : InUpdate<StackPanel>("UpdateNotes")->findChildren<TextBlock*>()) lines << text->text();
        EXPECT_EQ(lines, (QStringList{"WHAT'S NEW IN 0.3.0", QString::fromUtf8("•"), "Faster charts.",
                                      QString::fromUtf8("•"), "Fewer clicks."}));
        close();
        QApplication::processEvents();
        EXPECT_EQ(UpdateDialogs(), 0);
        EXPECT_EQ(Versions().UpdateOverlay(), nullptr);
    }
}

// The download's progress in whole percentages, "Restarting…" with the layout saved, then the restart
// into the installed new version.
TEST_F(VersionChecksTest, UpdateAndRestartDownloadsWithProgressThenRestarts) {
    Publish();
    Start({"0.0.0", "0.3.0"});
    FireAndForget(Versions().ShowUpdateDialogAsync());
    ASSERT_EQ(UpdateDialogs(), 1);
    auto* bar = InUpdate<ProgressBar>("UpdateProgress");
    std::vector<int> seen;
    QStringList statuses;
    // The status is read at the moment the bar changes. For "Downloading… 100%" to be recorded,
    // the text must be set before the bar's value, since the signal is sent only when the value
    // changes.
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
        seen.push_back(value);
        statuses << UpdateStatus();
    });
    QTest::mouseClick(InUpdate<Button>("UpdateAndRestart"), Qt::LeftButton);
    // Checked before any event is processed: the click itself disables the buttons, so a second
    // click cannot start another download.
    EXPECT_FALSE(InUpdate<Button>("UpdateAndRestart")->isEnabled());
    EXPECT_FALSE(InUpdate<Button>("UpdateNotNow")->isEnabled());
    // Not Now and Escape do nothing while it downloads.
    QTest::keyClick(Versions().UpdateOverlay(), Qt::Key_Escape);
    EXPECT_EQ(UpdateDialogs(), 1);
    // The restart is recorded as the path of the program to start, and this process goes on
    // running.
    ASSERT_TRUE(SpinUntil([&] { return restartedWith.has_value(); }));
    QApplication::processEvents();
    EXPECT_EQ(UpdateStatus(), QString::fromUtf8("Restarting…"));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 100);
    for (int value : seen) EXPECT_TRUE(value >= 0 && value <= 100);
    // Equal neighbours would pass, but the bar must not step back during the download.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_TRUE(statuses.contains(QString::fromUtf8("Downloading… 100%")));
    // Both steps must have run by the time the restart is requested, so the new copy can find the
    // layout and bounds.
    EXPECT_TRUE(StepSeen("SaveResultsPanelHeight"));
    EXPECT_TRUE(StepSeen("SaveWindowBounds"));
    // The restart goes through the "current" link and not into a version folder. It therefore
    // starts the new version only because the link now points at versions/0.3.0.
    EXPECT_EQ(*restartedWith, root.filePath("current/" + TestProgramName()));
    EXPECT_EQ(QFileInfo(root.filePath("current")).symLinkTarget(),
              QFileInfo(root.filePath("versions/0.3.0")).absoluteFilePath());
}

TEST_F(VersionChecksTest, FailuresOfferTryAgainAndLeaveTheRunningCopyTable) {
    const char* downloadFailed = "The update couldn't be downloaded. Check your internet connection, then try again.";
    const char* installFailed =
        "The update couldn't be installed. Try again — if it keeps failing, restart this device and try once more.";
    const QString packagePath = QDir(feedFolder.path()).filePath("tavlin-0.3.0.tar.gz");
    struct Case {
        const char* Name;
        // False publishes a package without the program in it: it downloads and matches its hash,
        // but cannot be installed.
        bool PackageWithProgram;                    // published so before start
        std::function<void(const QString&)> Break;  // once the dialog shows; given the package's path
        const char* Status;
        bool MendedByRestoring;  // the package put back, "Try Again" goes through
    };
    const Case cases[] = {
        {"the package is not there", true, [](const QString& path) { QFile::remove(path); }, downloadFailed, true},
        {"the package's SHA-256 differs", true, [](const QString& path) { WriteFileAt(path, "not the package"); },
         downloadFailed, true},
        {"the install fails", false, [](const QString&) {}, installFailed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Publish(QStringLiteral("Notes."), c.PackageWithProgram);
        QFile original(packagePath);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        // The good bytes are kept before Break removes or overwrites the file, so that they can be
        // put back for the last attempt.
        const QByteArray package = original.readAll();
        original.close();
        Start({"0.2.0", "0.3.0"});  // required: it can only be retried
        ASSERT_EQ(UpdateDialogs(), 1);
        // The updater is also busy after the dialog opens. Waiting for it to rest means that the
        // broken package meets the download started by the click and not that earlier work.
        ASSERT_TRUE(SpinUntil([&] { return Versions().UpdaterBusy() == 0; }));
        c.Break(packagePath);
        // The second attempt shows that a failed retry ends in the same state as the first
        // failure, with the button enabled again.
        for (int attempt = 0; attempt < 2; ++attempt) {
            QTest::mouseClick(InUpdate<Button>("UpdateAndRestart"), Qt::LeftButton);
            ASSERT_TRUE(SpinUntil(
                [&] { return Versions().UpdaterBusy() == 0 && InUpdate<Button>("UpdateAndRestart")->isEnabled(); }));
            EXPECT_EQ(InUpdate<Button>("UpdateAndRestart")->text(), "Try Again");
            EXPECT_EQ(UpdateStatus(), QString::fromUtf8(c.Status));
            EXPECT_FALSE(InUpdate<ProgressBar>("UpdateProgress")->isVisibleTo(window.get()));
            EXPECT_FALSE(restartedWith.has_value());
            // The link still leads to 0.1.0, so a failed update leaves the installed copy
            // startable.
            EXPECT_EQ(QFileInfo(root.filePath("current")).symLinkTarget(),
                      QFileInfo(root.filePath("versions/0.1.0")).absoluteFilePath());
        }
        QTest::keyClick(Versions().UpdateOverlay(), Qt::Key_Escape);
        EXPECT_EQ(UpdateDialogs(), 1);  // still required
        if (c.MendedByRestoring) {
            WriteFileAt(packagePath, package);
            QTest::mouseClick(InUpdate<Button>("UpdateAndRestart"), Qt::LeftButton);
            EXPECT_TRUE(SpinUntil([&] { return restartedWith.has_value(); })) << UpdateStatus().toStdString();
        }
        // The recorded restart is cleared as well. Otherwise a row that ended in a restart would
        // make the next row's check for no restart fail.
        TearDown();
        steps.clear();
        restartedWith.reset();
        SetUp();
    }
}

TEST_F(VersionChecksTest, TheWindowClosedDuringADownloadResumesIntoNothing) {
    Publish();
    Start({"0.0.0", "0.3.0"});
    FireAndForget(Versions().ShowUpdateDialogAsync());
    ASSERT_EQ(UpdateDialogs(), 1);
    // The earlier work must be over, so that the count of one after the click stands for the
    // download alone.
    ASSERT_TRUE(SpinUntil([&] { return Versions().UpdaterBusy() == 0; }));
    QTest::mouseClick(InUpdate<Button>("UpdateAndRestart"), Qt::LeftButton);
    ASSERT_EQ(Versions().UpdaterBusy(), 1);
    window.reset();
    // The download ends with the window gone: nothing restarts, nothing touches the window.
    SpinUntil([] { return false; }, 500);
    EXPECT_FALSE(restartedWith.has_value());
}

// The update dialog required, available with its notes, and after a failed download, in both themes.
TEST_F(VersionChecksTest, GoldenUpdateDialogInBothThemes) {
    // The images depend on the application's styles, so they are installed before the first window
    // is drawn.
    ApplicationStyles::Install(*qApp);
    const struct {
        const char* Name;
        Answer Given;
        bool Fail;
    } states[] = {{"required", {"0.2.0", "0.3.0"}, false},
                  {"available", {"0.0.0", "0.3.0"}, false},
                  {"failed", {"0.2.0", "0.3.0"}, true}};
    for (const auto& state : states) {
        for (const char* theme : {"Dark", "Light"}) {
            SCOPED_TRACE(std::string(state.Name) + " " + theme);
            Publish();
            Start(state.Given);
            // The dialog shows what the start-up check found: its answer comes first.
            ASSERT_TRUE(SpinUntil([&] { return Versions().UpdateVersion().has_value(); }));
            ThemeManager::ApplyTheme(QString::fromLatin1(theme), QStringLiteral("#0077EE"));
            QApplication::processEvents();
            // In the required states the dialog is already open and this adds none; in the
            // available state it is what opens it. Either way one dialog must follow.
            FireAndForget(Versions().ShowUpdateDialogAsync());
            ASSERT_EQ(UpdateDialogs(), 1);
            // Lets the notes finish loading before the image is taken, and before the failing
            // state removes the package.
            ASSERT_TRUE(SpinUntil([&] { return Versions().UpdaterBusy() == 0; }));
            if (state.Fail) {
                QFile::remove(QDir(feedFolder.path()).filePath("tavlin-0.3.0.tar.gz"));
                QTest::mouseClick(InUpdate<Button>("UpdateAndRestart"), Qt::LeftButton);
                ASSERT_TRUE(SpinUntil([&] { return InUpdate<Button>("UpdateAndRestart")->text() == "Try Again"; }));
            }
            // Clears the keyboard focus so that a focus mark does not enter the image.
            if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
            // Several passes let layout and repaint work that was posted by earlier events settle
            // too.
            for (int i = 0; i < 3; ++i) QApplication::processEvents();
            auto* card = Versions().UpdateOverlay()->findChild<QWidget*>("ModalCard");
            // Gives one image for each state and theme, such as update_dialog_required_dark.png.
            const QString name =
                QStringLiteral("/update_dialog_%1_%2.png").arg(state.Name, QString::fromLatin1(theme).toLower());
            EXPECT_TRUE(MatchesGolden(RenderWidget(*card), GoldenFolder("desktop/Views") + name));
            TearDown();
            steps.clear();
            SetUp();
        }
    }
}

}  // namespace
}  // namespace tavlin::testing
