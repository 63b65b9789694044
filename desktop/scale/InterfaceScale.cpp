/*
 * Keeps the window's scale factor in one process-wide object, tells listeners when it changes and
 * converts DIPs to pixels with it.
 */
#include "desktop/scale/InterfaceScale.h"

#include <algorithm>
#include <cmath>

namespace tavlin {

InterfaceScale& InterfaceScale::Instance() {
    static InterfaceScale* instance = new InterfaceScale();  // lives for the process, like the window
    return *instance;
}

void InterfaceScale::SetFactor(double factor) {
    const double clamped = std::isfinite(factor) ? std::clamp(factor, Minimum, Maximum) : Minimum;
    InterfaceScale& self = Instance();
    // Compares the clamped value, so 2.5 followed by 3 signals at most once.
    if (clamped == self.factor_) {
        return;
    }
    // Stored before the signal, because slots read Factor() again.
    self.factor_ = clamped;
    emit self.FactorChanged(clamped);
}

int InterfaceScale::ToPixelsRounded(double dips) { return static_cast<int>(std::lround(dips * Factor())); }

QRectF InterfaceScale::ToPixels(const QRectF& dips) {
    const double f = Factor();
    return QRectF(dips.x() * f, dips.y() * f, dips.width() * f, dips.height() * f);
}

}  // namespace tavlin
