#pragma once

#include <QWidget>

namespace tavlin {

// The round logo mark, drawn as vector art at any size. Fixed colours: it does not follow the theme.
class TavlinOrb : public QWidget {
    Q_OBJECT

public:
    explicit TavlinOrb(QWidget* parent = nullptr);

    // A square as high as the room offered, or 24 when there is no bounded, positive height.
    static QSizeF DesiredSize(double availableHeight);
    QSize sizeHint() const override;

    // The mark inside a W x H box whose top-left is the painter's origin.
    static void Render(QPainter& painter, double width, double height);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tavlin
