#pragma once

// A window over a development server of the test's own, which keeps every request: for the support
// dialog, the welcome tour, the onboarding and the feature-usage reports.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <memory>
#include <string>

#include "client_core/auth/IAuthSession.h"
#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/theme/ThemeManager.h"
#include "devserver/DevServer.h"
#include "devserver/http/HttpServer.h"
#include "devserver/routes/ActivityRoutes.h"
#include "tavlin_testing/InMemoryLocalStorage.h"
#include "tests/desktop/Views/WindowHarness.h"

namespace tavlin::testing {

template <class Predicate>
bool WaitUntil(Predicate done, int limitMs = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs) QApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

inline void PumpEvents(int times = 5) {
    for (int i = 0; i < times; ++i) QApplication::processEvents(QEventLoop::AllEvents, 5);
}

class SupportWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ThemeManager::ResetToDefaults();
        devserver::DevServerSettings settings = QuietDevServer();
        settings.RequestLogCapacity = 2000;
        server = std::make_unique<devserver::DevServer>(settings);
    }
    void TearDown() override {
        PumpEvents();
        window.reset();
        services.reset();
        ThemeManager::ResetToDefaults();
    }
    // The window started over this test's server, signed in as the developer unless asked otherwise.
    void Start(bool signedIn = true) {
        WindowServices::Setup setup;
        setup.ApiBase = server->BaseUrl().toStdString();
        setup.SignedIn = signedIn;
        services = std::make_unique<WindowServices>(store, setup);
        window = StartedWindow(*services);
        window->resize(1200, 760);
        window->show();
        window->activateWindow();
        PumpEvents();
    }
    std::shared_ptr<IAuthSession> Session() const { return services->Services().Get<IAuthSession>(); }
    int RequestsTo(const char* path) const {
        return static_cast<int>(server->Http().RequestsTo(QByteArray(path)).size());
    }

    InMemoryLocalStorage store;
    std::unique_ptr<devserver::DevServer> server;
    std::unique_ptr<WindowServices> services;
    std::unique_ptr<MainWindow> window;
};

}  // namespace tavlin::testing
