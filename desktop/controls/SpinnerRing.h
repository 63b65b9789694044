#pragma once

#include <QColor>
#include <QPainterPath>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace tavlin {

// A rotating three-quarter ring: 6 degrees every 16 ms, so a turn takes about a second. The timer runs
// only while the ring is really on screen (itself and every parent shown), so a hidden pane with a
// spinner in it costs nothing. Size and stroke are in device-independent units. UI thread only.
class SpinnerRing : public QWidget {
    Q_OBJECT

public:
    static constexpr int IntervalMs = 16;
    static constexpr double DegreesPerTick = 6;

    // brandStroke: strokes with the theme's "Brand" colour, looked up at each paint.
    SpinnerRing(bool brandStroke, double size, double thickness, QWidget* parent = nullptr);

    // The ring's path text for a size and stroke ("M14,1.5 A12.5,12.5 0 1 1 1.5,14" for 28 and 3).
    static QString PathTextFor(double size, double thickness);

    double Angle() const { return angle_; }
    bool IsTurning() const { return timer_.isActive(); }
    // One tick of the timer.
    void Turn();
    // The stroke of a spinner that does not follow "Brand".
    void SetStroke(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void ApplySize();

    bool brandStroke_;
    double size_;
    double thickness_;
    QPainterPath ring_;
    QColor stroke_;
    double angle_ = 0;
    QTimer timer_;
};

}  // namespace tavlin
