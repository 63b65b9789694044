// The program's crash path in a process of its own, for the tests that need a real crash:
//   tavlin_crash_child MODE WORKDIR CERTFILE CRASH_REPORTS
// It installs crash reporting as the start-up does (log pipeline in WORKDIR/logs, cache in
// WORKDIR/sentry, the DSN from TAVLIN_SENTRY_DSN), leaves a trail with a planted e-mail address,
// and then fails as MODE says: segv, abort, fpe, unhandled, unhandled-int, crash-test, or exit
// (no failure).

#include <QFile>
#include <QSslCertificate>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

#include "../MemoryKeyValueStore.h"
#include "desktop/app/LogSetup.h"
#include "desktop/crash/CrashReportClient.h"
#include "desktop/crash/CrashReporting.h"
#include "desktop/crash/HttpsEnvelopeTransport.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: tavlin_crash_child MODE WORKDIR CERTFILE CRASH_REPORTS\n");
        return 2;
    }
    const std::string mode = argv[1];
    const std::filesystem::path work = argv[2];
    QFile certFile(QString::fromLocal8Bit(argv[3]));
    certFile.open(QIODevice::ReadOnly);
    const QSslCertificate certificate(&certFile, QSsl::Pem);

    std::shared_ptr<tavlin::ILogSink> pipeline;
    tavlin::CrashReporting::Install([&] {
        auto store = std::make_shared<tavlin::testing::MemoryKeyValueStore>();
        store->Set("crash_reports", std::string(argv[4]));
        pipeline = tavlin::LogSetup::CreatePipeline(work / "logs");
        tavlin::CrashReportingServices services;
        services.KeyValueStore = store;
        services.SentryCacheDir = work / "sentry";
        services.ApiBase = "http://LocalHost:5001";
        services.AppVersion = "1.2.3+abc";
        services.Log = tavlin::Logger(pipeline, "CrashReporting");
        services.CurrentAccountId = [] { return std::optional<std::string>("0f8fad5b-d9cb-469f-a165-70867728950e"); };
        services.Transport = std::make_shared<tavlin::HttpsEnvelopeTransport>(QList<QSslCertificate>{certificate});
        return services;
    });

    const tavlin::Logger log(pipeline, "CrashChild");
    tavlin::CrashReporting::Client()->SetTag("contact", "tag.planted@example.com");
    log.Information("Signed in as {Email}", "planted.user@example.com");
    log.Information("Opened chart {Market}", "BTC-USDT");

    if (mode == "segv") {
        volatile int* address = reinterpret_cast<volatile int*>(static_cast<std::uintptr_t>(8));
        *address = 1;
    } else if (mode == "abort") {
        std::abort();
    } else if (mode == "fpe") {
        std::raise(SIGFPE);
    } else if (mode == "unhandled") {
        std::thread([] { throw std::runtime_error("sync failed for planted.user@example.com"); }).join();
    } else if (mode == "unhandled-int") {
        std::thread([] { throw 42; }).join();
    } else if (mode == "crash-test") {
        tavlin::CrashReporting::ScheduleTestCrashIfRequested(std::chrono::milliseconds(200));
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    return 0;
}
