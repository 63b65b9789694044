#pragma once

// A started window whose discovery client and launcher use a free port of their own, a temporary data
// folder, and a stand-in developer tool that records how it was started and then only waits; and, when
// a test asks for one, a scripted discovery service on that port.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/app/AppServices.h"
#include "desktop/discovery/DiscoveryServiceProcess.h"
#include "tavlin_testing/InMemoryLocalStorage.h"
#include "tests/desktop/Views/WindowHarness.h"
#include "testserver/RunTask.h"
#include "testserver/TestServer.h"

namespace tavlin::testing {

inline quint16 FreeDiscoveryPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// Pumps the event loop until the condition holds or the time is up; the condition's last value.
inline bool WaitUntil(const std::function<bool()>& condition, int milliseconds = 10'000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return condition();
}

inline void PumpFor(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

inline QByteArray FileText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline QByteArray HealthJson(bool ok, bool bootstrapped, const char* version = "1.2.3") {
    return QByteArray(R"({"ok":)") + (ok ? "true" : "false") + R"(,"bootstrapped":)" +
           (bootstrapped ? "true" : "false") + R"(,"service":"tavlin-discovery-service","version":")" + version +
           R"("})";
}

class DiscoveryWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(temp_.isValid());
        port_ = FreeDiscoveryPort();
        // The project folder the launcher finds from its base folder, and the stand-in tool.
        ASSERT_TRUE(QDir().mkpath(ProjectDir()));
        ASSERT_TRUE(QDir().mkpath(temp_.filePath("tool")));
        QFile project(QDir(ProjectDir()).filePath("Tavlin.Discovery.Service.tavlinproj"));
        ASSERT_TRUE(project.open(QIODevice::WriteOnly));
        project.close();
        QFile tool(ToolPath());
        ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
        tool.write(
            "#!/bin/sh\n"
            "here=\"$(dirname \"$0\")\"\n"
            "env > \"$here/tool-env.txt\"\n"
            "printf '%s\\n' \"$@\" > \"$here/tool-args.txt\"\n"
            "exec sleep 120\n");
        tool.close();
        tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString ProjectDir() const { return temp_.filePath("base/Tavlin.Discovery.Service"); }
    QString ToolPath() const { return temp_.filePath("tool/tavlin-devtool"); }
    // Every variable on a line of its own, the first one too after a line feed.
    QByteArray ToolEnvironment() const {
        const QByteArray text = FileText(temp_.filePath("tool/tool-env.txt"));
        return text.isEmpty() ? text : "\n" + text;
    }
    QByteArray ToolArguments() const { return FileText(temp_.filePath("tool/tool-args.txt")); }

    DiscoveryOptions Options() const {
        DiscoveryOptions options;
        options.Launcher.Port = port_;
        options.Launcher.DataRoot = temp_.filePath("data");
        options.Launcher.BaseFolder = temp_.filePath("base");
        options.Launcher.ToolName = ToolPath();
        options.Launcher.StopGrace = std::chrono::milliseconds(2'000);
        options.Timings.WatchInterval = watchInterval_;
        options.Timings.ShutdownPause = std::chrono::milliseconds(50);
        return options;
    }

    std::unique_ptr<MainWindow> Window(std::optional<DiscoveryOptions> discovery = std::nullopt) {
        WindowOptions options;
        options.Discovery = discovery.value_or(Options());
        auto window = OwnedWindow(settings_, {}, std::move(options));
        window->resize(1200, 760);
        window->show();
        QApplication::processEvents();
        return window;
    }

    // The scripted service on the window's discovery port, made on first use.
    TestServer& Service() {
        if (!service_) service_.emplace(port_);
        return *service_;
    }
    void AnswerHealth(const QByteArray& json) {
        Service().Route("GET", "/discovery/health").Respond(ScriptedResponse::Json(json));
    }
    int HealthHits() { return service_ ? Service().Route("GET", "/discovery/health").Hits() : 0; }

    // A key of the window's server.
    std::string Key(const char* literal) const { return literal + apiBase_; }
    void UseServerOf(MainWindow& window) { apiBase_ = window.Services().ApiBase(); }

    void Refresh(MainWindow& window) { RunTask(window.Availability().RefreshDiscoveryAvailabilityAsync()); }
    void Toggle(MainWindow& window, bool on) { RunTask(window.Availability().ToggleDiscoveryServiceAsync(on)); }

    QTemporaryDir temp_;
    quint16 port_ = 0;
    std::chrono::milliseconds watchInterval_{60'000};
    InMemoryLocalStorage settings_;
    std::optional<TestServer> service_;
    std::string apiBase_ = DevServerBase();
};

}  // namespace tavlin::testing
