#pragma once

#include <optional>

#include <QWidget>

class QPainter;

namespace tavlin {

// The vertical half of the crosshair: a dashed line through the hovered slot across the chart and every
// pane under it. Pointer input passes through to the controls beneath.
class CrosshairOverlay : public QWidget {
    Q_OBJECT

public:
    explicit CrosshairOverlay(QWidget* parent = nullptr);

    // The line's x for an overlay of the given width over the shared viewport, none when nothing is drawn.
    static std::optional<double> LineX(double width);

    void Render(QPainter& painter, QSizeF size) const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tavlin
