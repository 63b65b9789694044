/*
 * Paints a fixed two-colour logo whose pixel size follows the interface scale. ApplySize runs at
 * construction and on each factor change, and paintEvent fits the 120-unit mark to whatever size
 * results.
 */
#include "desktop/theme/KrakenBadge.h"

#include <QPainter>
#include <QPainterPath>

#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/PathText.h"
#include "desktop/theme/ThemeColor.h"

namespace tavlin {

namespace {

// The mark on its 120-unit grid: a dome standing on four rounded legs.
constexpr std::string_view MarkText =
    "M20 62 A40 40 0 0 1 100 62 V88 A7 7 0 0 1 86 88 V66 H78 V88 A7 7 0 0 1 64 88 V66 H56 V88 A7 7 0 0 1 42 88 "
    "V66 H34 V88 A7 7 0 0 1 20 88 Z";

// Parsed on the first paint and kept, since the text is constant.
const QPainterPath& Mark() {
    static const QPainterPath mark = PathText::Parse(MarkText);
    return mark;
}

}  // namespace

QColor KrakenBadge::LogoColour() {
    // The cast picks the string_view overload, as a bare literal would convert to QString too. The
    // literal has six hex digits, so the optional holds a value: 113, 50, 245.
    static const QColor colour = *ThemeColor::Parse(std::string_view("#7132F5"));
    return colour;
}

KrakenBadge* KrakenBadge::Create(double size, QWidget* parent) { return new KrakenBadge(size, parent); }

KrakenBadge::KrakenBadge(double size, QWidget* parent) : QWidget(parent), size_(size) {
    setAttribute(Qt::WA_TranslucentBackground);
    ApplySize();
    connect(&InterfaceScale::Instance(), &InterfaceScale::FactorChanged, this, [this] { ApplySize(); });
}

void KrakenBadge::ApplySize() {
    const int pixels = InterfaceScale::ToPixelsRounded(size_);
    // Computed from the unscaled size_ each time, so rounding does not build up over several scale
    // changes.
    setFixedSize(pixels, pixels);
    update();
}

QSize KrakenBadge::sizeHint() const {
    const int pixels = InterfaceScale::ToPixelsRounded(size_);
    return {pixels, pixels};
}

void KrakenBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF square = rect();
    const double radius = square.width() * 0.25;
    QPainterPath clip;
    clip.addRoundedRect(square, radius, radius);
    painter.fillPath(clip, LogoColour());
    // Set before the translate and scale below, so the clip stays in widget coordinates.
    painter.setClipPath(clip);
    const double side = std::min(square.width(), square.height());
    painter.translate((square.width() - side) / 2, (square.height() - side) / 2);
    painter.scale(side / 120.0, side / 120.0);
    painter.fillPath(Mark(), QColor(255, 255, 255));
}

}  // namespace tavlin
