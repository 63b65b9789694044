#pragma once

#include <vector>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "api_contracts/market/CandleDto.h"
#include "core/market/TavlinTimeframe.h"
#include "desktop/chart/CandleChart.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin::testing {

// The application object widget tests need, made once when no other test made one.
inline void EnsureApplication() {
    if (QApplication::instance() != nullptr) return;
    static int argc = 1;
    static char name[] = "tavlin_desktop_tests";
    static char* argv[] = {name, nullptr};
    static auto* app = new QApplication(argc, argv);
    (void)app;
}

// The theme the window applies before it builds any chart.
inline void UseTheme(bool light = false) {
    ThemeManager::ApplyTheme(QString::fromLatin1(light ? ThemePalettes::LightTheme : ThemePalettes::DarkTheme),
                             QString::fromLatin1(ThemePalettes::DefaultAccent));
}

// Every chart shares one viewport; each test starts from the program's initial one.
inline void ResetSharedViewport() { CandleChart::Viewport() = ChartViewport{}; }

inline CandleDto Dto(DateTime time, double o, double h, double l, double c, double v = 100) {
    return CandleDto(time, TavlinTimeframe::OneHour(), o, h, l, c, v, true);
}

// n daily candles from 2024-01-01 rising by one a day around 100.
inline std::vector<CandleDto> DailyCandles(int n, double start = 100) {
    std::vector<CandleDto> candles;
    candles.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double o = start + i;
        candles.push_back(Dto(DateTime::Utc(2024, 1, 1).AddTicks(i * TimeSpan::TicksPerDay), o, o + 2, o - 1, o + 1));
    }
    return candles;
}

// Paints the chart once at its size, as the window would, so that its last-paint mapping is set.
inline QImage Paint(CandleChart& chart) {
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    chart.Render(painter, chart.size());
    return image;
}

inline void Press(QWidget& w, QPointF p, Qt::MouseButton button = Qt::LeftButton) {
    QMouseEvent event(QEvent::MouseButtonPress, p, w.mapToGlobal(p), button, button, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

inline void Move(QWidget& w, QPointF p, Qt::MouseButtons buttons = Qt::LeftButton) {
    QMouseEvent event(QEvent::MouseMove, p, w.mapToGlobal(p), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

inline void Release(QWidget& w, QPointF p, Qt::MouseButton button = Qt::LeftButton) {
    QMouseEvent event(QEvent::MouseButtonRelease, p, w.mapToGlobal(p), button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
}

inline bool Wheel(QWidget& w, QPointF p, int deltaY) {
    QWheelEvent event(p, w.mapToGlobal(p), QPoint(), QPoint(0, deltaY), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(&w, &event);
    return event.isAccepted();
}

inline bool Key(QWidget& w, int key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&w, &event);
    return event.isAccepted();
}

}  // namespace tavlin::testing
