// The chart area's own wiring: the time axis takes the chart's slots with every new set and repaints
// with the shared viewport, and the floating drawing rail shows only once it holds tools.
#include <QChildEvent>
#include <QEvent>

#include "desktop/Views/MainWindow/MainWindow.h"

namespace tavlin {

namespace {

// Shows `rail` exactly while `host` has a child widget.
class ShowWhileFilled : public QObject {
public:
    ShowWhileFilled(QWidget* host, QWidget* rail) : QObject(host), host_(host), rail_(rail) {
        host->installEventFilter(this);
        Sync();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved) {
            Sync();
        }
        return false;
    }

private:
    void Sync() {
        bool filled = false;
        for (QObject* child : host_->children()) {
            filled = filled || child->isWidgetType();
        }
        rail_->setVisible(filled);
    }

    QWidget* host_;
    QWidget* rail_;
};

}  // namespace

void MainWindow::FeedTimeAxis() {
    const std::vector<CandleChart::Candle>& slotList = Chart->Slots();
    std::vector<DateTime>& times = TimeAxisStrip->Times;
    times.clear();
    times.reserve(slotList.size());
    for (const CandleChart::Candle& slot : slotList) {
        times.push_back(slot.T);
    }
    // The clock settings fill UseLocalTime and Use12Hour.
    TimeAxisStrip->update();
}

void MainWindow::WireChartRepaint() {
    FeedTimeAxis();
    connect(Chart, &CandleChart::ViewportChanged, TimeAxisStrip, [axis = TimeAxisStrip] { axis->update(); });
    connect(&CandleChart::HoverNotifier(), &ChartHoverNotifier::HoverChanged, TimeAxisStrip,
            [axis = TimeAxisStrip] { axis->update(); });
}

void MainWindow::WireDrawRail() { new ShowWhileFilled(DrawRailHost, DrawRail); }

}  // namespace tavlin
