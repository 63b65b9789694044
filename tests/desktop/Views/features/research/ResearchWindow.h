#pragma once

// A started, shown window over a development server of its own (computing research jobs, or scripting
// them), signed in, with its chart loaded from that server's market and the strategy workspace ready for
// a condition; numbers in the en_US locale. The server keeps a log of the requests it answered.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>
#include <QUrl>
#include <chrono>
#include <memory>
#include <string>

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/app/ApplicationStyles.h"
#include "desktop/theme/ThemeManager.h"
#include "devserver/DevServer.h"
#include "devserver/http/HttpServer.h"
#include "devserver/hubs/HubServer.h"
#include "devserver/routes/ResearchJobRoutes.h"
#include "tavlin_testing/InMemoryLocalStorage.h"
#include "tests/desktop/Views/WindowHarness.h"
#include "tests/desktop/Views/features/chart/ChartWindow.h"

namespace tavlin::testing {

class ResearchWindow {
public:
    struct Setup {
        bool Computing = true;
        const char* Theme = nullptr;
        bool LoadChart = true;
    };

    explicit ResearchWindow(Setup setup) {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ThemeManager::ResetToDefaults();
        if (setup.Theme != nullptr) {
            ThemeManager::ApplyTheme(QString::fromLatin1(setup.Theme), QStringLiteral("#0077EE"));
            ThemeManager::SaveThemeSettings(store_);
        }
        ApplicationStyles::Install(*qApp);
        devserver::DevServerSettings settings = QuietDevServer();
        settings.ComputeResearch = setup.Computing;
        settings.RequestLogCapacity = 512;
        server_ = std::make_unique<devserver::DevServer>(settings);
        WindowServices::Setup services;
        services.ApiBase = server_->BaseUrl().toStdString();
        services.InternetPort = static_cast<quint16>(QUrl(server_->BaseUrl()).port());
        services_ = std::make_unique<WindowServices>(store_, services);
        window_ = StartedWindow(*services_);
        window_->resize(1280, 820);
        window_->show();
        if (setup.LoadChart) {
            const bool settled = PumpUntil(
                [&] {
                    return window_->AccountData().ShownAccountId().has_value() &&
                           window_->ChartLoad().SettledGeneration() == window_->ChartLoad().LoadGeneration() &&
                           window_->Feed().Candles().size() >= 2;
                },
                std::chrono::seconds(30));
            if (!settled) ADD_FAILURE() << "The chart did not load";
        }
        Settle();
    }
    ResearchWindow() : ResearchWindow(Setup{}) {}
    ~ResearchWindow() {
        window_.reset();
        Settle();
        services_.reset();
        server_.reset();
        ThemeManager::ResetToDefaults();
        QLocale::setDefault(QLocale::c());
    }
    ResearchWindow(const ResearchWindow&) = delete;
    ResearchWindow& operator=(const ResearchWindow&) = delete;

    MainWindow& Window() { return *window_; }
    devserver::DevServer& Server() { return *server_; }
    WindowServices& Services() { return *services_; }
    // Destroys the window now, its composition root and server staying.
    void DestroyWindow() { window_.reset(); }

    // Lets posted work, layout requests and deferred deletions run.
    static void Settle(int rounds = 4) {
        for (int i = 0; i < rounds; ++i) {
            QApplication::processEvents();
            QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // An entry condition through the builder's form, as a user adds one.
    void AddEntryCondition(const char* key, const char* op, double value) {
        MainWindow& w = *window_;
        w.Builder().OpenNewConditionForm(w.Builder().EntryGroups().front(), true);
        w.CbIndicator->setCurrentIndex(w.CbIndicator->findData(QString::fromLatin1(key)));
        w.CbOperator->setCurrentIndex(w.CbOperator->findText(QString::fromLatin1(op)));
        w.NudTargetValue->SetValue(Decimal::Parse(QString::number(value)));
        w.CbCondTimeframe->setCurrentIndex(w.CbCondTimeframe->findText(QStringLiteral("Chart")));
        w.BuilderAddBtn->click();
        Settle();
    }

    // The requests of a method to a path the server answered, oldest first.
    std::vector<devserver::RecordedRequest> Requests(const QByteArray& method, const QByteArray& pathPrefix) {
        std::vector<devserver::RecordedRequest> found;
        for (const auto& request : server_->Http().Requests()) {
            if (request.Method == method && request.Path.startsWith(pathPrefix)) found.push_back(request);
        }
        return found;
    }

    // Waits until the sweep is idle again (its run ended one way or another).
    bool WaitSweepIdle(std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        return PumpUntil([&] { return !window_->Runs().IsRunning(ResearchRuns::Tool::Sweep); }, limit);
    }

private:
    InMemoryLocalStorage store_;
    std::unique_ptr<devserver::DevServer> server_;
    std::unique_ptr<WindowServices> services_;
    std::unique_ptr<MainWindow> window_;
};

}  // namespace tavlin::testing
