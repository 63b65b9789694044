// The development discovery service. Reads TAVLIN_API, TAVLIN_EMAIL and TAVLIN_PASSWORD, signs in (or
// renews the session it kept), then answers on 127.0.0.1, port TAVLIN_DISCOVERY_PORT (5099 unless given),
// keeping its files (the session it kept, the stored results) in TAVLIN_DISCOVERY_DATA (unless given,
// "Tavlin/DiscoveryService" in the data home). Its runs load their candles from TAVLIN_API. Once it listens it prints
//   tavlin-discovery-service: ready on http://127.0.0.1:PORT (pid PID)
// It prints neither the password nor any token.
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <chrono>
#include <cstdio>
#include <exception>

#include "devdiscovery/DevDiscoveryService.h"
#include "devdiscovery/DevDiscoverySignIn.h"

namespace {

QString Environment(const char* name) { return qEnvironmentVariable(name); }

}  // namespace

int main(int argc, char** argv) {
    using namespace tavlin::devdiscovery;
    QCoreApplication app(argc, argv);
    try {
        bool ok = true;
        const QString portText = Environment("TAVLIN_DISCOVERY_PORT");
        const uint port = portText.isEmpty() ? DevDiscoveryService::DefaultPort : portText.toUInt(&ok);
        if (!ok || port > 65535) {
            std::fprintf(stderr, "tavlin-discovery-service: TAVLIN_DISCOVERY_PORT must be a port number\n");
            return 2;
        }
        QString data = Environment("TAVLIN_DISCOVERY_DATA");
        if (data.isEmpty()) {
            data = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                       .filePath(QStringLiteral("Tavlin/DiscoveryService"));
        }

        const QString api = Environment("TAVLIN_API");
        DevDiscoverySignIn signIn(data);
        QString note;
        const bool bootstrapped = signIn.Authorize(api, Environment("TAVLIN_EMAIL"), Environment("TAVLIN_PASSWORD"),
                                                   std::chrono::seconds(10), note);
        if (bootstrapped) {
            std::printf("tavlin-discovery-service: this device is authorized with %s\n", api.toUtf8().constData());
        } else {
            std::printf("tavlin-discovery-service: not authorized (%s)\n", note.toUtf8().constData());
        }

        DiscoveryRunService::Settings runs;
        runs.ApiBase = api;
        runs.DataFolder = data;
        DevDiscoveryService service(
            static_cast<quint16>(port), bootstrapped, [] { QCoreApplication::quit(); }, std::move(runs));
        std::printf("tavlin-discovery-service: ready on %s (pid %lld)\n", service.BaseUrl().toUtf8().constData(),
                    static_cast<long long>(QCoreApplication::applicationPid()));
        std::fflush(stdout);
        return app.exec();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tavlin-discovery-service: %s\n", error.what());
        return 1;
    }
}
