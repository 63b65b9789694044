/*
 * Draws a score gauge in two steps: LayoutFor turns the properties and a size into rectangles,
 * colours and text, and Render paints exactly that. Nothing is cached between paints, so the
 * setters just store their value and ask for a repaint. With the number shown, the track is filled
 * up to a sliding pill; without it, a single-coloured bar grows from the left.
 */
#include "desktop/controls/LinearScoreGauge.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include "desktop/theme/ChartFonts.h"
#include "desktop/theme/ChartScale.h"
#include "desktop/theme/ThemeManager.h"

namespace tavlin {

namespace {

// Fraction 0 gives a and 1 gives b, and the result is opaque whatever the alpha of the inputs.
QColor Mix(const QColor& a, const QColor& b, double fraction) {
    const auto channel = [fraction](int x, int y) { return static_cast<int>(std::nearbyint(x + (y - x) * fraction)); };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()), channel(a.blue(), b.blue()), 255);
}

QFont NumberFont(double size) {
    QFont font(QStringLiteral("Inter"));
    // Qt accepts only pixel sizes above zero, hence the lower bound.
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    font.setWeight(QFont::Bold);
    return font;
}

}  // namespace

LinearScoreGauge::LinearScoreGauge(QWidget* parent) : QWidget(parent) { ChartScale::FollowScaleAndTheme(this); }

void LinearScoreGauge::SetValue(double value) {
    value_ = value;
    update();
}
void LinearScoreGauge::SetHasValue(bool on) {
    hasValue_ = on;
    update();
}
void LinearScoreGauge::SetDisplayText(std::optional<QString> text) {
    displayText_ = std::move(text);
    update();
}
void LinearScoreGauge::SetCutoutKey(const QString& key) {
    cutoutKey_ = key;
    update();
}
void LinearScoreGauge::SetPillSample(const QString& sample) {
    pillSample_ = sample;
    update();
}
void LinearScoreGauge::SetNumberSize(double size) {
    numberSize_ = size;
    update();
}
void LinearScoreGauge::SetBarThickness(double thickness) {
    barThickness_ = thickness;
    update();
}
void LinearScoreGauge::SetShowNumber(bool on) {
    showNumber_ = on;
    update();
}

QColor LinearScoreGauge::Amber() {
    static const QColor amber(QStringLiteral("#f4c20a"));
    return amber;
}

QColor LinearScoreGauge::GradientColor(double t) {
    // NaN is handled separately because clamp would pass it through.
    t = std::isnan(t) ? 0 : std::clamp(t, 0.0, 1.0);
    // Each half of the range is stretched to a full blend: t = 0.25 is midway between red and
    // amber, t = 0.75 midway between amber and green.
    if (t < 0.5) return Mix(ThemeManager::GetColor("AccentRed"), Amber(), 2 * t);
    return Mix(Amber(), ThemeManager::GetColor("AccentGreen"), 2 * (t - 0.5));
}

std::optional<LinearScoreGauge::Layout> LinearScoreGauge::LayoutFor(QSizeF size) const {
    const double w = size.width();
    const double h = size.height();
    if (w < 40 || h < 14) return std::nullopt;
    // A score that is not a number draws as an empty gauge rather than a bar of undefined length.
    const bool hasValue = hasValue_ && !std::isnan(value_);
    const double v = std::isnan(value_) ? 0.0 : std::clamp(value_, 0.0, 100.0);
    // Of a 200 x 20 gauge the drawing takes a height of 16 around the middle line cy = 9, so the
    // full-height track is 192 x 16 at (4, 1).
    const double a = h - 4;
    const double t = barThickness_ > 0 ? std::min(barThickness_, a) : a;
    const double cy = h / 2 - 1;
    // Besides a minimum height this demands a track at least one and a half times as long as it is
    // high, 24 for a height of 16.
    if (a < 8 || w - 8 < 1.5 * a) return std::nullopt;

    Layout layout;
    layout.Track = QRectF(4, cy - t / 2, w - 8, t);
    layout.Radius = t / 2;
    if (!showNumber_) {
        if (hasValue && v > 0.5) {
            // The bar is never shorter than it is thick, which keeps its ends round: on a 192 x 16
            // track score 50 gives 96, score 1 gives 16 instead of 1.92.
            layout.Bar = QRectF(4, cy - t / 2, std::max(t, v * (w - 8) / 100), t);
            layout.BarColor = ThemeManager::ScoreColor(v);
        }
        return layout;
    }

    layout.NumberColor = hasValue ? GradientColor(v / 100) : ThemeManager::GetColor("TextSecondary");
    if (hasValue) {
        // In the default rounding mode halves go to the even number, so 72.5 shows as 72.
        layout.Text = displayText_ ? *displayText_ : QString::number(static_cast<int>(std::nearbyint(v)));
    } else {
        layout.Text = QStringLiteral("—");
    }
    layout.FontSize = numberSize_ > 0 ? numberSize_ : 0.55 * a;
    const QFontMetricsF metrics(NumberFont(layout.FontSize));
    const double textWidth = metrics.horizontalAdvance(layout.Text);
    const double sampleWidth = pillSample_.isEmpty() ? textWidth : metrics.horizontalAdvance(pillSample_);
    // At least as wide as the drawing is high and at most 2 less than the track, even for a long
    // sample text.
    const double pill = std::min(std::max(a, sampleWidth + 2 * 0.22 * a), (w - 8) - 2);
    // For a 200-wide gauge and a 16-wide pill the travel is 174: score 0 puts the left edge at 5,
    // score 50 at 92, score 100 at 179.
    const double travel = std::max(0.0, (w - 4) - 1 - pill - 5);
    const double left = travel * v / 100 + 5;
    // The 2-wide outline reaches one unit past this rectangle, so the pill is inset by one to stay
    // within the track's ends and the height a.
    layout.Pill = QRectF(left, cy - a / 2 + 1, pill, a - 2);
    layout.Gradient = hasValue;
    // Centring uses the text's own width, not the sample's, so a short number sits in the middle
    // of a pill sized for a longer one.
    layout.TextBaseline = QPointF(left + pill / 2 - textWidth / 2, cy + 0.5 * 0.72 * layout.FontSize);
    return layout;
}

void LinearScoreGauge::Render(QPainter& painter, QSizeF size) const {
    const std::optional<Layout> layout = LayoutFor(size);
    if (!layout) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const double r = layout->Radius;
    painter.setBrush(ThemeManager::GetColorWithAlpha("TextSecondary", 34));
    painter.drawRoundedRect(layout->Track, r, r);
    if (layout->Bar) {
        painter.setBrush(layout->BarColor);
        painter.drawRoundedRect(*layout->Bar, r, r);
    }
    if (layout->Pill) {
        const QRectF& pill = *layout->Pill;
        if (layout->Gradient) {
            // The gradient spans the whole track and is only clipped at the pill, so a colour
            // keeps its place whatever the score.
            QLinearGradient gradient(layout->Track.left(), 0, layout->Track.right(), 0);
            gradient.setColorAt(0, ThemeManager::GetColor("AccentRed"));
            gradient.setColorAt(0.5, Amber());
            gradient.setColorAt(1, ThemeManager::GetColor("AccentGreen"));
            QPainterPath shown;
            shown.addRoundedRect(QRectF(4, layout->Track.top(), pill.right() - 4, layout->Track.height()), r, r);
            painter.save();
            // Intersecting keeps a clip the caller has set. The inner save and restore end this
            // clip before the pill is drawn over the gradient's end.
            painter.setClipPath(shown, Qt::IntersectClip);
            painter.setBrush(gradient);
            painter.drawRoundedRect(layout->Track, r, r);
            painter.restore();
        }
        const double pillRadius = pill.height() / 2;
        painter.setBrush(ThemeManager::GetColor(cutoutKey_.toStdString()));
        painter.setPen(QPen(layout->NumberColor, 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
        painter.drawRoundedRect(pill, pillRadius, pillRadius);
        painter.setFont(NumberFont(layout->FontSize));
        painter.setPen(layout->NumberColor);
        painter.drawText(layout->TextBaseline, layout->Text);
    }
    painter.restore();
}

void LinearScoreGauge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double factor = InterfaceScale::Factor();
    // Scaling the painter first lets Render work in DIPs at any interface factor.
    painter.scale(factor, factor);
    Render(painter, ChartScale::DipSize(*this));
}

}  // namespace tavlin
