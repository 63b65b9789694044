#pragma once

#include <optional>

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

class QPainter;

namespace tavlin {

// A horizontal gauge of a score from 0 to 100. Bar mode: a rounded track with a bar whose length and
// colour follow the score. Number mode: the track filled with a red-amber-green gradient up to a sliding
// pill that shows the score as a bold number, or "—" without a value. Paints in device-independent
// units under the interface scale; every property change repaints. UI thread only.
class LinearScoreGauge : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double Value READ Value WRITE SetValue)
    Q_PROPERTY(bool HasValue READ HasValue WRITE SetHasValue)
    Q_PROPERTY(bool ShowNumber READ ShowNumber WRITE SetShowNumber)
    Q_PROPERTY(double BarThickness READ BarThickness WRITE SetBarThickness)

public:
    // Everything one paint draws, in DIPs; empty parts are absent.
    struct Layout {
        QRectF Track;
        double Radius = 0;          // of the track and the bar
        std::optional<QRectF> Bar;  // bar mode
        QColor BarColor;
        std::optional<QRectF> Pill;  // number mode
        bool Gradient = false;       // number mode with a value: the gradient up to the pill's right edge
        QString Text;
        double FontSize = 0;
        QColor NumberColor;
        QPointF TextBaseline;  // left end of the number's baseline
    };

    explicit LinearScoreGauge(QWidget* parent = nullptr);

    double Value() const { return value_; }
    void SetValue(double value);
    bool HasValue() const { return hasValue_; }
    void SetHasValue(bool on);
    // Number mode: shown instead of the rounded score when set (also when empty).
    const std::optional<QString>& DisplayText() const { return displayText_; }
    void SetDisplayText(std::optional<QString> text);
    // Number mode: the theme key of the pill's fill.
    const QString& CutoutKey() const { return cutoutKey_; }
    void SetCutoutKey(const QString& key);
    // Number mode: a text whose width sizes the pill, so that pills of several gauges line up.
    const QString& PillSample() const { return pillSample_; }
    void SetPillSample(const QString& sample);
    // 0 or less: automatic.
    double NumberSize() const { return numberSize_; }
    void SetNumberSize(double size);
    double BarThickness() const { return barThickness_; }
    void SetBarThickness(double thickness);
    bool ShowNumber() const { return showNumber_; }
    void SetShowNumber(bool on);

    // The fixed middle colour of the number gradient.
    static QColor Amber();
    // The red-amber-green gradient's colour at t (0..1).
    static QColor GradientColor(double t);

    // What a gauge of `size` DIPs draws; nullopt when it is too small to draw anything.
    std::optional<Layout> LayoutFor(QSizeF size) const;
    void Render(QPainter& painter, QSizeF size) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double value_ = 0;
    bool hasValue_ = true;
    std::optional<QString> displayText_;
    QString cutoutKey_ = QStringLiteral("PaneBg");
    QString pillSample_;
    double numberSize_ = 0;
    double barThickness_ = 0;
    bool showNumber_ = true;
};

}  // namespace tavlin
