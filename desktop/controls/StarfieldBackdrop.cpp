/*
 * Draws a star field from a table fixed at construction and a clock. The constructor fills the
 * star and orb lists from one seeded generator, and nothing here changes them afterwards. While
 * the widget is shown, a timer asks for repaints, and paintEvent hands the elapsed seconds to
 * Render. Render works out opacity and position from that time alone, so no state is carried
 * between frames and a late or dropped frame does not slow the motion.
 */
#include "desktop/controls/StarfieldBackdrop.h"

#include <QPainter>
#include <QRadialGradient>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace tavlin {

namespace {

constexpr double TwoPi = 2 * std::numbers::pi;

// Uniform draws in [0, 1) from a generator whose sequence is fixed by the standard, so the sky does not
// depend on the library's distribution code.
class Draws {
public:
    explicit Draws(unsigned seed) : engine_(seed) {}
    // Keeps the top 53 of 64 bits, as many as a double holds exactly, and scales them by 2^-53.
    // The largest result is 1 - 2^-53, so 1 itself is not reached.
    double Next() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }

private:
    std::mt19937_64 engine_;
};

const QColor CoolStar(200, 220, 255);
const QColor WarmStar(255, 240, 220);
const QColor OrbColours[3] = {QColor(0x4D, 0xC9, 0xF6), QColor(0x00, 0xFF, 0x66), QColor(0xB2, 0x66, 0xFF)};

QColor WithAlpha(QColor colour, int alpha) {
    colour.setAlpha(std::clamp(alpha, 0, 255));
    return colour;
}

}  // namespace

StarfieldBackdrop::StarfieldBackdrop(QWidget* parent) : QWidget(parent) {
    // Every value below comes from this one sequence, so adding, removing or reordering a draw
    // changes everything drawn after it.
    Draws draw(Seed);
    stars_.reserve(StarCount);
    for (int i = 0; i < StarCount; ++i) {
        const bool bright = draw.Next() < 0.12;
        Star star{};
        star.X = draw.Next();
        star.Y = draw.Next();
        star.Radius = bright ? 1.1 + 0.5 * draw.Next() : 0.5 + 0.5 * draw.Next();
        star.Color = draw.Next() < 0.5 ? CoolStar : WarmStar;
        // A bright star takes no draw here, so stars use differing numbers of draws.
        star.BaseAlpha = bright ? 0.55 : 0.18 + 0.3 * draw.Next();
        star.Period = 3 + 2.5 * draw.Next();
        star.Phase = TwoPi * draw.Next();
        stars_.push_back(star);
    }
    orbs_.reserve(OrbCount);
    for (int n = 0; n < OrbCount; ++n) {
        Orb orb{};
        orb.X = 0.1 + 0.8 * draw.Next();
        orb.Y = 0.1 + 0.8 * draw.Next();
        orb.Radius = 1.2 + 2 * draw.Next();
        orb.Color = OrbColours[n % 3];
        orb.AmpX = 0.03 + 0.05 * draw.Next();
        orb.AmpY = 18 + 30 * draw.Next();
        orb.Period = 16 + 12 * draw.Next();
        orb.Phase = draw.Next();
        orbs_.push_back(orb);
    }
    clock_.start();
    // Decoration only: pointer input goes to whatever lies over or under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Promises Qt that each paint covers the whole widget; the black fill in Render keeps that
    // promise.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

StarfieldBackdrop::~StarfieldBackdrop() = default;

double StarfieldBackdrop::ElapsedSeconds() const { return static_cast<double>(clock_.nsecsElapsed()) / 1e9; }

double StarfieldBackdrop::StarOpacity(const Star& star, double t) {
    return star.BaseAlpha * (0.72 + 0.28 * std::sin(TwoPi * t / star.Period + star.Phase));
}

// Fades an orb in and out once per cycle. The sine is cut off at 1, so opacity climbs from 0,
// holds at 0.55 from about p = 0.21 to 0.79, then falls back to 0.
double StarfieldBackdrop::OrbEnvelope(const Orb& orb, double t) {
    const double cycles = t / orb.Period + orb.Phase;
    const double p = cycles - std::floor(cycles);
    return 0.55 * std::min(1.0, 1.6 * std::sin(std::numbers::pi * p));
}

void StarfieldBackdrop::Render(QPainter& painter, double width, double height, double t) const {
    painter.save();
    painter.setClipRect(QRectF(0, 0, width, height), Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(QRectF(0, 0, width, height), Qt::black);
    painter.setPen(Qt::NoPen);
    for (const Star& star : stars_) {
        QColor colour = star.Color;
        colour.setAlphaF(static_cast<float>(std::clamp(StarOpacity(star, t), 0.0, 1.0)));
        painter.setBrush(colour);
        painter.drawEllipse(QPointF(width * star.X, height * star.Y), star.Radius, star.Radius);
    }
    for (const Orb& orb : orbs_) {
        const double cycles = t / orb.Period + orb.Phase;
        const double p = cycles - std::floor(cycles);
        const double a = TwoPi * p;
        const double e = OrbEnvelope(orb, t);
        if (e <= 0.01) continue;
        // The terms use a and 2a, so the path closes when p wraps from 1 to 0 and the orb does not
        // jump.
        const QPointF centre(width * (orb.X + orb.AmpX * std::sin(a) + 0.4 * orb.AmpX * std::sin(2 * a)),
                             height * orb.Y + orb.AmpY * std::sin(a + 1.3));
        const double glowRadius = 7 * orb.Radius;
        QRadialGradient glow(centre, glowRadius);
        glow.setColorAt(0, WithAlpha(orb.Color, static_cast<int>(e * 110)));
        glow.setColorAt(0.35, WithAlpha(orb.Color, static_cast<int>(e * 35)));
        glow.setColorAt(1, WithAlpha(orb.Color, 0));
        painter.setBrush(glow);
        painter.drawEllipse(centre, glowRadius, glowRadius);
        QColor core = orb.Color;
        core.setAlphaF(static_cast<float>(e));
        painter.setBrush(core);
        painter.drawEllipse(centre, orb.Radius, orb.Radius);
    }
    painter.restore();
}

void StarfieldBackdrop::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Render(painter, width(), height(), ElapsedSeconds());
}

void StarfieldBackdrop::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A second show event while the timer exists leaves it running.
    if (!timer_) {
        timer_ = std::make_unique<QTimer>();
        timer_->setTimerType(Qt::PreciseTimer);
        timer_->setInterval(FrameIntervalMs);
        connect(timer_.get(), &QTimer::timeout, this, qOverload<>(&QWidget::update));
        timer_->start();
    }
}

void StarfieldBackdrop::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Deleting the timer also drops its connection. The clock runs on, so the sky reappears where
    // it would have been by then.
    timer_.reset();
}

}  // namespace tavlin
