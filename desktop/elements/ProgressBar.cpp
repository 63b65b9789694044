/*
 * Draws the bar with its own painter calls instead of the widget style's, and keeps its pixel
 * height in step with the interface scale. The height is stored in DIPs and turned into pixels
 * when it is set and again at each scale change, while the size hints convert whenever they are
 * asked.
 */
#include "desktop/elements/ProgressBar.h"

#include <QPainter>
#include <algorithm>

#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin {

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) {
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(&InterfaceScale::Instance(), &InterfaceScale::FactorChanged, this, [this](double) { ApplySize(); });
}

ProgressBar& ProgressBar::Height(double dips) {
    height_ = dips;
    ApplySize();
    return *this;
}

void ProgressBar::ApplySize() {
    if (height_) {
        setFixedHeight(InterfaceScale::ToPixelsRounded(*height_));
    }
    updateGeometry();
}

QSize ProgressBar::sizeHint() const {
    return {InterfaceScale::ToPixelsRounded(100), InterfaceScale::ToPixelsRounded(height_.value_or(4))};
}

QSize ProgressBar::minimumSizeHint() const { return {0, sizeHint().height()}; }

void ProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track(rect());
    const double radius = track.height() / 2;
    painter.setBrush(ThemeManager::GetColor("Divider"));
    painter.drawRoundedRect(track, radius, radius);
    const double span = static_cast<double>(maximum()) - minimum();
    // An empty range gives 0 rather than a division by zero, and a value below the minimum, as
    // QProgressBar holds after reset(), also counts as nothing done.
    const double done = span > 0 ? std::clamp((static_cast<double>(value()) - minimum()) / span, 0.0, 1.0) : 0.0;
    if (done > 0) {
        QRectF fill = track;
        // The fill is at least as wide as the bar is high, so its ends stay round: 1% of a 200 by
        // 4 pixel track gives 4 pixels, not 2.
        fill.setWidth(std::max(track.height(), track.width() * done));
        painter.setBrush(ThemeManager::GetColor("Brand"));
        painter.drawRoundedRect(fill, radius, radius);
    }
}

}  // namespace tavlin
