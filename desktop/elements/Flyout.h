#pragma once

#include <QPainterPath>
#include <QWidget>

class QVBoxLayout;

namespace tavlin {

// A popup attached to a button, built with the window and kept while closed, so its named controls
// are found and recoloured before it ever opens. Its frame uses "CardRaised" with a "WhiteHair" edge.
class Flyout : public QWidget {
    Q_OBJECT

public:
    // Bottom: below the target, centred on it. BottomEdgeAlignedRight: below it, right edges aligned. Top:
    // above it, centred on it.
    enum class Placement { RightEdgeAlignedBottom, BottomEdgeAlignedLeft, BottomEdgeAlignedRight, Bottom, Top };

    Flyout(QWidget* target, Placement placement);

    template <typename T>
    T* SetContent(T* content) {
        SetContentWidget(content);
        return content;
    }
    QWidget* Content() const { return content_; }
    QWidget* Target() const { return target_; }
    Placement PlacementMode() const { return placement_; }

    void Open();
    // Where the popup goes for the target's current place on screen.
    QPoint PopupPosition() const;
    // The rounded outline of the frame, in the popup's pixels.
    QPainterPath Outline() const;

signals:
    void Opened();
    void Closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void SetContentWidget(QWidget* content);
    // The outline as the window's shape where popups cannot be translucent.
    void Reshape();

    QWidget* target_;
    Placement placement_;
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
};

}  // namespace tavlin
