#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QWidget>
#include <memory>
#include <vector>

class QTimer;

namespace tavlin {

// An animated night sky of twinkling stars and slowly drifting glows on black, behind the splash and
// the sign-in cover. The sky is the same on every run; only time moves it. It repaints every 33 ms
// while it is shown and costs nothing while hidden.
class StarfieldBackdrop : public QWidget {
    Q_OBJECT

public:
    struct Star {
        double X;  // fractions of the width and height
        double Y;
        double Radius;  // pixels
        QColor Color;
        double BaseAlpha;  // peak opacity
        double Period;     // twinkle period, seconds
        double Phase;      // radians
        bool operator==(const Star&) const = default;
    };

    struct Orb {
        double X;  // centre of the drift path, fractions of the size
        double Y;
        double Radius;  // core radius in pixels; the glow is 7 times larger
        QColor Color;
        double AmpX;    // fraction of the width
        double AmpY;    // pixels
        double Period;  // seconds
        double Phase;   // fraction of a cycle
        bool operator==(const Orb&) const = default;
    };

    static constexpr unsigned Seed = 20260928;
    static constexpr int StarCount = 140;
    static constexpr int OrbCount = 6;
    static constexpr int FrameIntervalMs = 33;

    explicit StarfieldBackdrop(QWidget* parent = nullptr);
    ~StarfieldBackdrop() override;

    const std::vector<Star>& Stars() const { return stars_; }
    const std::vector<Orb>& Orbs() const { return orbs_; }
    // Whether the frame timer exists (only while shown).
    bool IsAnimating() const { return timer_ != nullptr; }
    // Seconds since construction.
    double ElapsedSeconds() const;

    // The sky at time t inside a W x H box whose top-left is the painter's origin.
    void Render(QPainter& painter, double width, double height, double t) const;

    // Opacity of a star at time t, and the envelope of an orb at time t (at most 0.01: not drawn).
    static double StarOpacity(const Star& star, double t);
    static double OrbEnvelope(const Orb& orb, double t);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    std::vector<Star> stars_;
    std::vector<Orb> orbs_;
    QElapsedTimer clock_;
    std::unique_ptr<QTimer> timer_;
};

}  // namespace tavlin
