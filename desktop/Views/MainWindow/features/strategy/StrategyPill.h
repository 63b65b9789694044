#pragma once

#include <QPointer>

class QWidget;

namespace tavlin {

class MainWindow;

// The strategy on the chart, as a pill at the front of the overlay legend: a flask, the strategy's label,
// a delete icon that takes it off the chart and, while the builder differs from the saved strategy,
// "Unsaved changes". Rebuilt on every refresh, so it always shows the current state. UI thread only.
class StrategyPill {
public:
    explicit StrategyPill(MainWindow& window);

    // The drawer's unsaved label follows the builder; the pill is rebuilt while a strategy is on the chart
    // with an entry condition, else removed.
    void RefreshStrategyPill();
    QWidget* BuildStrategyPill();
    // The pill, the panel badge and the cards' highlight, unless code is filling the form.
    void RefreshLoadedStrategyUi();

    // The pill in the legend, if any.
    QWidget* Pill() const { return pill_.data(); }

private:
    MainWindow& window_;
    QPointer<QWidget> pill_;
};

}  // namespace tavlin
