#pragma once

#include <QColor>
#include <QWidget>

namespace tavlin {

// The logo badge of the Kraken exchange, shown in the status bar when the chart's data comes from it:
// a purple rounded square (corners a quarter of its size) with the white mark drawn on a 120 by 120
// grid scaled to fit and clipped to the square.
class KrakenBadge : public QWidget {
    Q_OBJECT

public:
    static QColor LogoColour();
    // A badge `size` DIPs square (times the interface scale).
    static KrakenBadge* Create(double size, QWidget* parent = nullptr);

    double SizeDips() const { return size_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KrakenBadge(double size, QWidget* parent);
    void ApplySize();

    double size_;
};

}  // namespace tavlin
