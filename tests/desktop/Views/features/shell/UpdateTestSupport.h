/*
 * Builds a complete update scenario on disk and over HTTP, then runs a real window against it.
 * SetUp lays out the installed copy, starts the server and points the updater's feed variable at
 * it; a test publishes a package if it needs one and calls Start, which creates the services and
 * the window and waits for the start-up and the version check to settle. The helpers after that
 * read the window's overlays, recorded steps and requested restart. The accessors dereference the
 * window or services, so they need Start first, and TearDown takes things apart from the window
 * down to the server.
 */
#pragma once

// What the notices, version-check, update and About tests share: a development server of their own
// whose /api/version answer each test sets, an installed copy laid out in a temporary folder with the
// server's /updates/ feed signed by a key made for the run, and a window over both.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api_contracts/market/VersionInfoDto.h"
#include "api_contracts/registry/ApiJsonContext.h"
#include "client_core/account/NoticeBoard.h"
#include "client_core/async/FireAndForget.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/app/AppServices.h"
#include "desktop/elements/Border.h"
#include "desktop/elements/Button.h"
#include "desktop/elements/TextBlock.h"
#include "desktop/theme/ThemeManager.h"
#include "desktop/updater/AppUpdater.h"
#include "desktop/updater/UpdateManager.h"
#include "devserver/DevServer.h"
#include "devserver/http/HttpServer.h"
#include "devserver/routes/VersionRoutes.h"
#include "tavlin_testing/InMemoryLocalStorage.h"
#include "tests/desktop/Views/WindowHarness.h"
#include "testserver/UpdateFeedRoutes.h"

namespace tavlin::testing {

// Keeps the event loop running in slices of up to 5 ms, so timers and network replies of the
// window are handled while waiting. The condition is asked once more at the end, so one that came
// true in the last slice still counts. A condition that holds at the start processes no events.
template <class Predicate>
bool SpinUntil(Predicate done, int limitMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs) QApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

inline void WriteFileAt(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

// The name of the running test program. The installed copy and the package both use it, so the
// program file has the same name in the old version and the new.
inline QString TestProgramName() { return QFileInfo(QCoreApplication::applicationFilePath()).fileName(); }

// A package as the release pipeline makes it: a gzipped tar of the program folder (without the program
// file, the install fails).
inline QByteArray MakeUpdatePackage(const QString& work, bool withProgram) {
    const QString content = work + QStringLiteral("/content");
    // The folder is emptied first: otherwise a program file from an earlier call would end up in a
    // package asked for without one.
    QDir(content).removeRecursively();
    if (withProgram) WriteFileAt(content + QLatin1Char('/') + TestProgramName(), "new program");
    WriteFileAt(content + QStringLiteral("/VERSION"), "0.3.0");
    const QString archive = work + QStringLiteral("/package.tar.gz");
    QProcess tar;
    // The -C option makes the paths in the archive relative to the content folder, so VERSION lies
    // at the top and not under the temporary path.
    tar.start(QStringLiteral("tar"),
              {QStringLiteral("-czf"), archive, QStringLiteral("-C"), content, QStringLiteral(".")});
    tar.waitForFinished(10000);
    QFile file(archive);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class UpdateWindowTest : public ::testing::Test {
public:
    // The same number as in the folder name versions/0.1.0, which SetUp spells out; change them
    // together. The published 0.3.0 must stay above it to be an update.
    static constexpr const char* Running = "0.1.0";

    struct Answer {
        std::string Minimum;
        std::optional<std::string> Latest;
    };

    void SetUp() override {
        ThemeManager::ResetToDefaults();
        store = std::make_unique<InMemoryLocalStorage>();
        // A fatal failure here skips the test body, but TearDown still runs, which is why it
        // checks the window before using it.
        ASSERT_TRUE(root.isValid() && feedFolder.isValid() && work.isValid());
        QDir(root.path()).removeRecursively();
        QDir().mkpath(root.path());
        program = root.filePath(QStringLiteral("versions/0.1.0"));
        WriteFileAt(program + QLatin1Char('/') + TestProgramName(), "old program");
        // Creating a link fails if the name is taken, so any earlier one goes first. The target is
        // relative to the root folder: "current" leads to versions/0.1.0 beside it.
        QFile::remove(root.filePath(QStringLiteral("current")));
        ASSERT_TRUE(QFile::link(QStringLiteral("versions/0.1.0"), root.filePath(QStringLiteral("current"))));
        devserver::DevServerSettings settings = QuietDevServer();
        settings.UpdateFeedFolder = feedFolder.path();
        server = std::make_unique<devserver::DevServer>(settings);
        // The value contains the server's address, so the server has to exist by now. The variable
        // belongs to the whole process, and TearDown removes it for the tests that follow.
        qputenv("TAVLIN_UPDATE_FEED", (server->BaseUrl() + "/updates/").toUtf8());
    }
    void TearDown() override {
        // The updater's requests end before it goes with the composition root.
        if (window) SpinUntil([&] { return window->Versions().UpdaterBusy() == 0; }, 3000);
        if (window) window->close();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        // The window was built on the services and goes before them; the server goes last, so it
        // is there for as long as either could still send a request.
        window.reset();
        services.reset();
        server.reset();
        qunsetenv("TAVLIN_UPDATE_FEED");
        ThemeManager::ResetToDefaults();
    }

    void Publish(const QString& notes = QStringLiteral("## 0.3.0\n\n- Faster charts.\n- Fewer clicks."),
                 bool withProgram = true) {
        feed.Publish({QStringLiteral("0.3.0"), notes, QStringLiteral("tavlin-0.3.0.tar.gz"),
                      MakeUpdatePackage(work.path(), withProgram)});
        // Written to the folder the server was given as its feed in SetUp, so it needs no restart.
        feed.WriteTo(feedFolder.path());
    }
    void SetAnswer(const Answer& answer) { server->Versions().SetClientVersions(answer.Minimum, answer.Latest); }
    // /api/version answers every request with this, until AnswerVersions.
    void AnswerEveryCheck(const devserver::ScriptedResponse& response) {
        server->Http().Route("GET", "/api/version").Respond(response);
    }
    void AnswerVersions() {
        // The handler reads the versions at each request instead of keeping a copy, so a later
        // SetAnswer shows in the next reply. It holds a reference into the server and must not
        // outlive it.
        devserver::VersionRoutes& versions = server->Versions();
        server->Http().Route("GET", "/api/version").Respond([&versions](const devserver::RecordedRequest&) {
            return devserver::ScriptedResponse::Json(QByteArray::fromStdString(
                ApiJsonContext::Write(VersionInfoDto("dev", versions.MinimumClient(), versions.LatestClient(), {}))));
        });
    }

    // The window over this test's server, started; installed unless asked, restarting into a recorder.
    void Start(const Answer& answer, bool installed = true, VersionCheckSources sources = {}) {
        SetAnswer(answer);
        WindowServices::Setup setup{server->BaseUrl().toStdString()};
        // Without this folder the services are set up as for a copy that was not installed.
        if (installed) setup.UpdaterProgramFolder = program;
        // The public half of the key that belongs to this fixture's feed; with another key the
        // signature on the feed would not match.
        setup.UpdaterPublicKey = feed.PublicKey();
        services = std::make_unique<WindowServices>(*store, setup);
        // There may be no manager, and then there is nothing to redirect. Otherwise a restart only
        // records the program it was given, and the test process goes on.
        if (UpdateManager* manager = services->Services().Updater().Manager()) {
            manager->SetRestarter([this](const QString& next) { restartedWith = next; });
        }
        WindowOptions options;
        options.Timings = QuickTimings();
        options.VersionSources = std::move(sources);
        // The connection monitor asks for the version too: kept still, it leaves every answer to the checks.
        options.StartServices = services->LiveServices();
        options.Observer = [this](std::string_view step) { steps.emplace_back(step); };
        window = std::make_unique<MainWindow>(services->Services(), std::move(options));
        window->resize(1200, 760);
        window->show();
        window->activateWindow();
        // The update overlay ends the wait as well, so a start-up that stops at it doesn't use up
        // the five seconds. The results of these waits are not checked: after the limit Start
        // simply goes on, and the test's own checks fail.
        SpinUntil([&] { return window->Startup().Finished() || window->Versions().UpdateOverlay() != nullptr; });
        SpinUntil([&] { return window->Startup().StartupSplash() == nullptr; }, 1000);
        // On a busy machine the start-up can finish before the version check has its answer.
        SpinUntil([&] { return window->Versions().VersionChecked() || window->Versions().VersionCheckFailed(); },
                  10000);
        QApplication::processEvents();
    }

    VersionChecks& Versions() { return window->Versions(); }
    NoticeBoard& Board() { return services->Services().Notices(); }
    std::vector<QWidget*> Overlays() const { return window->RootGrid->Overlays(); }
    // Counts by object name among the root grid's overlays, so a dialog opened twice shows as 2,
    // which asking for the current overlay could not tell.
    int UpdateDialogs() const {
        int count = 0;
        for (QWidget* overlay : Overlays()) count += overlay->objectName() == "UpdateOverlay" ? 1 : 0;
        return count;
    }
    // Looks up a named element at any depth in the update overlay. Null means that there is no
    // overlay or that it has no such element of type T.
    template <class T = QWidget>
    T* InUpdate(const char* name) const {
        Border* overlay = window->Versions().UpdateOverlay();
        return overlay == nullptr ? nullptr : overlay->findChild<T*>(QString::fromLatin1(name));
    }
    // A missing overlay, a missing status and a hidden one all give an empty text.
    QString UpdateStatus() const {
        auto* status = InUpdate<TextBlock>("UpdateStatus");
        return status != nullptr && status->isVisible() ? status->text() : QString();
    }
    void Check() {
        // Taken before the new check starts, so that checks already under way don't hold up the
        // wait: with one running the count goes to 2, and the wait ends when it is back at 1.
        const int before = Versions().ChecksRunning();
        FireAndForget(Versions().CheckClientVersionAsync());
        SpinUntil([&] { return Versions().ChecksRunning() <= before; });
        QApplication::processEvents();
    }
    bool StepSeen(const std::string& name) const { return std::find(steps.begin(), steps.end(), name) != steps.end(); }

    QTemporaryDir root;
    QTemporaryDir feedFolder;
    QTemporaryDir work;
    QString program;
    UpdateFeedRoutes feed;
    std::unique_ptr<devserver::DevServer> server;
    std::unique_ptr<InMemoryLocalStorage> store;
    std::unique_ptr<WindowServices> services;
    std::unique_ptr<MainWindow> window;
    std::vector<std::string> steps;
    // Stays empty until the updater asks for a restart, so a test can tell "not restarted" from a
    // restart with an empty path.
    std::optional<QString> restartedWith;
};

}  // namespace tavlin::testing
