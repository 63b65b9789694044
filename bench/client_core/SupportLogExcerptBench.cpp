// The support dialog's log excerpt: 400 log lines scrubbed of the home folder, e-mail addresses and
// credentials. Beside it, as the reference in the same interleaved rounds, the same lines only joined
// and cleared of addresses. Run with --benchmark_enable_random_interleaving=true --benchmark_repetitions=N.
#include <benchmark/benchmark.h>

#include <QStringList>

#include "client_core/text/EmailRedactor.h"
#include "client_core/text/SupportLogExcerpt.h"

namespace tavlin::bench {
namespace {

// Lines as the program writes them: time, level, category and a message, one in ten naming an address,
// a token or the home folder.
QStringList LogLines(int count) {
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        QString line = QStringLiteral(
                           "2026-06-01 12:%1:%2.123 +00:00 [INF] MainWindow: Loaded 500 candles for "
                           "kraken BTCUSD 1d in %3 ms from the candle library")
                           .arg(i / 60 % 60, 2, 10, QLatin1Char('0'))
                           .arg(i % 60, 2, 10, QLatin1Char('0'))
                           .arg(i * 7 % 400);
        switch (i % 10) {
            case 1: line += QStringLiteral(" for anna.tester@example.com"); break;
            case 3:
                line += QStringLiteral(" Authorization: Bearer eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiJkZXYifQ.c2lnbmF0dXJl");
                break;
            case 5: line += QStringLiteral(" GET /hubs/user?access_token=AbCdEf0123456789&v=1"); break;
            case 7: line += QStringLiteral(" at /home/anna/.local/share/Tavlin/tavlin.db"); break;
            default: break;
        }
        lines << line;
    }
    return lines;
}

void BM_SupportLogExcerpt400(benchmark::State& state) {
    const QStringList lines = LogLines(SupportLogExcerpt::MaxLines);
    for (auto _ : state) {
        auto excerpt = SupportLogExcerpt::Build(lines, QStringLiteral("/home/anna"));
        benchmark::DoNotOptimize(excerpt);
    }
    state.SetLabel("400 lines: home, addresses, bearer values, tokens, JWTs");
}
BENCHMARK(BM_SupportLogExcerpt400)->Unit(benchmark::kMillisecond);

// Reference: the same lines joined and cleared of addresses only.
void BM_JoinAndRedactAddresses400(benchmark::State& state) {
    const QStringList lines = LogLines(SupportLogExcerpt::MaxLines);
    for (auto _ : state) {
        QString text = EmailRedactor::Redact(lines.join(QLatin1Char('\n')));
        benchmark::DoNotOptimize(text);
    }
    state.SetLabel("reference");
}
BENCHMARK(BM_JoinAndRedactAddresses400)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavlin::bench
