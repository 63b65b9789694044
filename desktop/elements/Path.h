#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPixmap>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <string>

namespace tavlin {

// An icon frame with its one path: the 24 by 24 drawing scaled to a square of `frame` DIPs, strokes
// included. With the class "icon" it takes the small-icon look ("TextSecondary", 2.1 wide, 2.8 with
// "s12"); a stroke set here wins. Colours are looked up by key at every paint. The drawing is kept as a
// picture while nothing it depends on changes (size, pixel ratio, colours, thickness, offsets, data),
// so a repaint that only moves the icon (a window resize repaints every one) draws no path.
class Path : public QWidget {
    Q_OBJECT

public:
    Path(QPainterPath data, double frame, QWidget* parent = nullptr);

    Path& Data(QPainterPath data);
    Path& Stroke(std::string key);
    Path& StrokeThickness(double dips);
    Path& Fill(std::string key);
    Path& Classes(QStringList classes);
    // Shifts the drawing by a fraction of a pixel where the layout nudges it (a render translate).
    Path& Translate(double dxDips, double dyDips);

    const QPainterPath& GeometryData() const { return data_; }
    std::string StrokeKey() const;
    double StrokeWidth() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

    // How many times the drawing was stroked into its picture.
    int Renderings() const { return renderings_; }

private:
    void ApplySize();
    void PaintShape(QPainter& painter, const QColor& fill, const QColor& stroke) const;

    // What the kept picture was drawn from.
    struct SpriteKey {
        QSize Size;
        double Ratio = 0;
        double OffsetY = 0;
        double Dx = 0;
        double Dy = 0;
        QColor Fill;
        QColor Stroke;
        double StrokeWidth = 0;
        int DataVersion = 0;
        bool operator==(const SpriteKey&) const = default;
    };
    std::optional<SpriteKey> spriteKey_;
    QPixmap sprite_;
    int dataVersion_ = 0;
    int renderings_ = 0;

    QPainterPath data_;
    double frame_;
    std::optional<std::string> stroke_;
    std::optional<double> thickness_;
    std::string fill_;
    double dx_ = 0;
    double dy_ = 0;
};

// The rail look: "TextSecondary" strokes 2.4 wide with round ends, no fill.
Path* RailIcon(QPainterPath data, double frame = 24);
// The small-icon look of the class "icon" (and "s12" where asked).
Path* SmallIcon(QPainterPath data, double frame, bool s12 = false);

}  // namespace tavlin
