// The chart area's own wiring: the time axis follows the chart's slots and the shared viewport, and
// the floating drawing rail shows only once it holds tools.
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

void MainWindow::WireTimeAxis() {
    const auto takeSlots = [this] {
        const std::vector<CandleChart::Candle>& slotList = Chart->Slots();
        std::vector<DateTime>& times = TimeAxisStrip->Times;
        // Pans and zooms keep the slots: only a new slot list is copied.
        const bool same =
            times.size() == slotList.size() &&
            (slotList.empty() || (times.front() == slotList.front().T && times.back() == slotList.back().T));
        if (!same) {
            times.clear();
            times.reserve(slotList.size());
            for (const CandleChart::Candle& slot : slotList) {
                times.push_back(slot.T);
            }
        }
        TimeAxisStrip->update();
    };
    takeSlots();
    connect(Chart, &CandleChart::ViewportChanged, TimeAxisStrip, takeSlots);
    connect(&CandleChart::HoverNotifier(), &ChartHoverNotifier::HoverChanged, TimeAxisStrip,
            [axis = TimeAxisStrip] { axis->update(); });
}

void MainWindow::WireDrawRail() { new ShowWhileFilled(DrawRailHost, DrawRail); }

}  // namespace tavlin
