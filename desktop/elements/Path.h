#pragma once

#include <QPainterPath>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <string>

namespace tavlin {

// An icon frame with its one path: the 24 by 24 drawing scaled to a square of `frame` DIPs, strokes
// included. With the class "icon" it takes the small-icon look ("TextSecondary", 2.1 wide, 2.8 with
// "s12"); a stroke set here wins. Colours are looked up by key at every paint.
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

private:
    void ApplySize();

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
