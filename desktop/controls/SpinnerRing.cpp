/*
 * Turns a three-quarter ring by timer while the widget is visible. The ring's path is built once
 * in unscaled units; a scale change only resizes the widget, and painting applies the factor and
 * the current angle.
 */
#include "desktop/controls/SpinnerRing.h"

#include <charconv>
#include <cmath>
#include <string>

#include <QPainter>
#include <QPen>

#include "desktop/scale/InterfaceScale.h"
#include "desktop/theme/PathText.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin {

namespace {

// to_chars writes the shortest text that reads back as the same number, with a point in every
// locale. It adds no terminating zero, so the length comes from the returned pointer.
QString Shortest(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, static_cast<qsizetype>(result.ptr - buffer));
}

}  // namespace

SpinnerRing::SpinnerRing(bool brandStroke, double size, double thickness, QWidget* parent)
    : QWidget(parent), brandStroke_(brandStroke), size_(size), thickness_(thickness) {
    ring_ = PathText::Parse(PathTextFor(size, thickness).toStdString());
    timer_.setInterval(IntervalMs);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &SpinnerRing::Turn);
    ApplySize();
    connect(&InterfaceScale::Instance(), &InterfaceScale::FactorChanged, this, [this](double) { ApplySize(); });
    connect(&ThemeManager::Notifier(), &ThemeNotifier::ThemeChanged, this, [this] { update(); });
}

QString SpinnerRing::PathTextFor(double size, double thickness) {
    const double c = size / 2;
    // Half the thickness is left free so the stroke stays inside the square. Size 28 and thickness
    // 3 give radius 12.5 and an arc from (14, 1.5) clockwise to (1.5, 14), open at the upper left.
    const double r = (size - thickness) / 2;
    return QStringLiteral("M%1,%2 A%3,%4 0 1 1 %5,%6")
        .arg(Shortest(c), Shortest(c - r), Shortest(r), Shortest(r), Shortest(c - r), Shortest(c));
}

void SpinnerRing::Turn() {
    // The remainder keeps the angle within one turn however long the spinner runs.
    angle_ = std::fmod(angle_ + DegreesPerTick, 360.0);
    update();
}

void SpinnerRing::SetStroke(const QColor& colour) {
    stroke_ = colour;
    update();
}

void SpinnerRing::ApplySize() {
    setFixedSize(QSize(InterfaceScale::ToPixelsRounded(size_), InterfaceScale::ToPixelsRounded(size_)));
}

void SpinnerRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double factor = InterfaceScale::Factor();
    painter.scale(factor, factor);
    const double c = size_ / 2;
    // Moving the origin to the centre and back makes the ring turn in place instead of around the
    // widget's corner.
    painter.translate(c, c);
    painter.rotate(angle_);
    painter.translate(-c, -c);
    const QColor colour = brandStroke_ ? ThemeManager::GetColor("Brand") : stroke_;
    painter.setPen(QPen(colour, thickness_, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(ring_);
}

void SpinnerRing::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    timer_.start();
}

// A hidden spinner causes no timer ticks; the angle is kept, so it resumes where it stopped.
void SpinnerRing::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    timer_.stop();
}

}  // namespace tavlin
