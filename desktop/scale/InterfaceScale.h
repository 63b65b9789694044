#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace tavlin {

// The one interface-scale factor of the window (1.0 to 2.0). Custom controls lay out and paint in
// device-independent units (DIPs) and multiply by this factor; the generated style sheet does the same,
// so that changing the factor rescales the whole window live. The settings drive it; nothing else
// should keep its own factor. UI thread only.
class InterfaceScale : public QObject {
    Q_OBJECT

public:
    static constexpr double Minimum = 1.0;
    static constexpr double Maximum = 2.0;

    // The process-wide source that controls listen to.
    static InterfaceScale& Instance();

    static double Factor() { return Instance().factor_; }
    // Clamps to Minimum..Maximum (a non-finite factor gives 1) and announces a real change.
    static void SetFactor(double factor);
    // The factor for a stored percentage (100 to 200); out-of-range values are clamped.
    static double FromPercent(double percent) { return percent / 100.0; }

    // DIPs to widget pixels under the current factor, and back (for pointer hit-testing).
    static double ToPixels(double dips) { return dips * Factor(); }
    static int ToPixelsRounded(double dips);
    static QPointF ToDips(const QPointF& pixels) { return pixels / Factor(); }
    static QSizeF ToPixels(const QSizeF& dips) { return dips * Factor(); }
    static QRectF ToPixels(const QRectF& dips);

signals:
    void FactorChanged(double factor);

private:
    InterfaceScale() = default;
    double factor_ = 1.0;
};

}  // namespace tavlin
