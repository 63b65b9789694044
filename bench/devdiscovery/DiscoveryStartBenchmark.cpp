// From the launcher's Start to the first healthy reply of the development discovery service (through
// the developer tool, signing in to a loopback server), beside the floor of any such start: running a
// program that does nothing. Run with --benchmark_enable_random_interleaving=true
// --benchmark_repetitions=N so that both share the machine's phases.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include "desktop/discovery/DiscoveryApiService.h"
#include "desktop/discovery/DiscoveryServiceProcess.h"
#include "devserver/routes/AuthRoutes.h"
#include "testserver/RunTask.h"
#include "testserver/TestServer.h"

namespace {

using namespace tavlin;

quint16 ClosedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void StartToFirstHealthyReply(benchmark::State& state) {
    testing::EnsureCoreApplication();
    qputenv("PATH", QByteArray(TAVLIN_DEVTOOL_DIR) + ":" + qgetenv("PATH"));
    QTemporaryDir data;
    qputenv("TAVLIN_DISCOVERY_DATA", QFile::encodeName(data.filePath("service")));
    testing::TestServer server;
    devserver::AuthRoutes auth(server);
    auth.AddAccount("bench@example.com", "bench-password");
    DiscoveryServiceSettings settings;
    settings.Port = ClosedPort();
    settings.DataRoot = data.filePath("program");
    DiscoveryServiceProcess process(settings);
    DiscoveryApiService client(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(settings.Port)),
                               std::chrono::milliseconds(1'000));
    for (auto _ : state) {
        if (const auto failure = process.Start(server.BaseUrl(), "bench@example.com", "bench-password")) {
            state.SkipWithError(failure->toStdString().c_str());
            break;
        }
        int polls = 0;
        while (!testing::RunTask(client.IsAvailableAsync())) {
            if (++polls > 3'000) {
                state.SkipWithError("the service did not become healthy");
                break;
            }
        }
        state.PauseTiming();
        process.Stop();
        state.ResumeTiming();
    }
}
BENCHMARK(StartToFirstHealthyReply)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The reference: starting a program that does nothing and seeing it end.
void StartEmptyProgram(benchmark::State& state) {
    testing::EnsureCoreApplication();
    for (auto _ : state) {
        QProcess process;
        process.start(QStringLiteral("/bin/true"), {});
        process.waitForFinished();
    }
}
BENCHMARK(StartEmptyProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
