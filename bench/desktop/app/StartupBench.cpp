#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/app/AppServices.h"
#include "desktop/app/ApplicationStyles.h"

namespace tavlin {
namespace {

QApplication& Application() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return *existing;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "tavlin_bench_desktop";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// What the program does between its entry and the first painted window: the composition root over
// a fresh data folder, the styles, the window's construction and one full paint.
void BM_StartToFirstPaintedWindow(benchmark::State& state) {
    QApplication& app = Application();
    ApplicationStyles::Install(app);
    for (auto _ : state) {
        QTemporaryDir temp;
        AppServices services({QDir(temp.path()).filePath("Tavlin"), "http://127.0.0.1:5080", "0.1.0", nullptr});
        MainWindow window(services.KeyValueStore());
        window.resize(1200, 760);
        window.show();
        const QImage frame = window.grab().toImage();
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.SetLabel("fresh data folder, 1200x760, offscreen");
}
BENCHMARK(BM_StartToFirstPaintedWindow)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavlin
