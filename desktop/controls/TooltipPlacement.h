#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <optional>

class QApplication;
class QWidget;

namespace tavlin {

// What the placement of one tooltip knows, in global (screen) coordinates of logical pixels.
struct TooltipPlacementRequest {
    QSizeF PopupSize;
    // The target's own rectangle, used when no pointer position was seen (keyboard focus).
    QRectF AnchorRect;
    std::optional<QPointF> Pointer;
    // The working area of the screen that shows the target; none without a screen.
    std::optional<QRectF> WorkArea;
    // The interface scale: the tail band and the offsets are DIPs.
    double Scale = 1.0;
};

struct TooltipPlacementResult {
    QPointF TopLeft;
    bool Above = false;
    bool Right = false;
};

// Places every tooltip of the application at the pointer: above and to the right of it when there
// is room on the screen, else below or to the left, never flipping afterwards, and slid back onto the
// screen when it would stick out. Installed once when the application starts; it also shows the tooltip
// texts of all widgets as bubbles (TooltipPopup) after the style's wake-up delay.
class TooltipPlacement : public QObject {
    Q_OBJECT

public:
    static void Install(QApplication& application);
    static bool IsInstalled();

    // The last pointer position seen over any widget, in global coordinates; never cleared.
    static std::optional<QPointF> LastPointer();
    // Records a pointer position (the application's pointer moves call it).
    static void RecordPointer(const QPointF& global);

    static TooltipPlacementResult Place(const TooltipPlacementRequest& request);
    // Where the tooltip of the target opens for a popup of this size, from what is known now.
    static TooltipPlacementResult PlaceFor(const QWidget& target, const QSizeF& popupSize);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TooltipPlacement() = default;
};

}  // namespace tavlin
