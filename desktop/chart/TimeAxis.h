#pragma once

#include <vector>

#include <QWidget>

#include "core/time/DateTime.h"

class QPainter;

namespace tavlin {

// The strip under the chart and its panes that labels the visible slots with their times and boxes the
// hovered slot's time. It reads the shared viewport at every paint and has no pointer handling.
class TimeAxis : public QWidget {
    Q_OBJECT

public:
    explicit TimeAxis(QWidget* parent = nullptr);

    // Plain values read at the next paint; setting them does not repaint.
    std::vector<DateTime> Times;
    bool UseLocalTime = true;
    bool Use12Hour = false;

    void Render(QPainter& painter, QSizeF size) const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tavlin
