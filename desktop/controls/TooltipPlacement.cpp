/*
 * Tracks the pointer through an application-wide event filter and works out popup positions from
 * it. The same filter turns Qt's tooltip events into TooltipPopup calls; the popup then asks
 * PlaceFor, which gathers pointer, screen and scale for Place. Place depends on its request alone,
 * while the pointer and the installed filter live in function-local statics.
 */
#include "desktop/controls/TooltipPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "desktop/controls/TooltipPopup.h"
#include "desktop/scale/InterfaceScale.h"

namespace tavlin {

namespace {

std::optional<QPointF>& Pointer() {
    static std::optional<QPointF> pointer;
    return pointer;
}

TooltipPlacement*& Installed() {
    static TooltipPlacement* installed = nullptr;
    return installed;
}

}  // namespace

void TooltipPlacement::Install(QApplication& application) {
    // Further calls do nothing, so a single filter sees the events.
    if (Installed() != nullptr) {
        return;
    }
    Installed() = new TooltipPlacement();
    Installed()->setParent(&application);
    application.installEventFilter(Installed());
}

bool TooltipPlacement::IsInstalled() { return Installed() != nullptr; }

std::optional<QPointF> TooltipPlacement::LastPointer() { return Pointer(); }

void TooltipPlacement::RecordPointer(const QPointF& global) { Pointer() = global; }

TooltipPlacementResult TooltipPlacement::Place(const TooltipPlacementRequest& request) {
    const double s = request.Scale;
    const double band = 9 * s;
    const QPointF p = request.Pointer.value_or(request.AnchorRect.center());
    const double w = request.PopupSize.width();
    const double h = request.PopupSize.height();
    // Example at scale 1: a 126 x 46 popup with the pointer at (500, 300) needs 55 above it, so in
    // a work area starting at 0 it opens at (499.5, 245). With the pointer at y 40 it would reach
    // -15, so it opens below, at y 60.
    const bool fitsAbove = !request.WorkArea || p.y() - (h + band) >= request.WorkArea->top();
    const bool fitsRight = !request.WorkArea || p.x() + w <= request.WorkArea->left() + request.WorkArea->width();
    // The popup grows from the point toward its gravity, then moves by the offset: half a pixel
    // back over the point sideways; up by the tail band, or down clear of the cursor.
    double x = fitsRight ? p.x() - 0.5 : p.x() + 0.5 - w;
    double y = fitsAbove ? p.y() - band - h : p.y() + 20 * s;
    if (request.WorkArea) {
        // Slide, never flip or resize.
        const QRectF& area = *request.WorkArea;
        // The lower bound is applied last, so a popup larger than the work area keeps its left and
        // top edges visible.
        x = std::max(area.left(), std::min(x, area.left() + area.width() - w));
        y = std::max(area.top(), std::min(y, area.top() + area.height() - h));
    }
    return {QPointF(x, y), fitsAbove, fitsRight};
}

TooltipPlacementResult TooltipPlacement::PlaceFor(const QWidget& target, const QSizeF& popupSize) {
    TooltipPlacementRequest request;
    request.PopupSize = popupSize;
    request.AnchorRect = QRectF(target.mapToGlobal(QPointF(0, 0)), QSizeF(target.size()));
    request.Pointer = LastPointer();
    if (const QScreen* screen = target.screen()) {
        request.WorkArea = QRectF(screen->availableGeometry());
    }
    request.Scale = InterfaceScale::Factor();
    return Place(request);
}

bool TooltipPlacement::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseMove: {
            // An application filter also sees moves sent to QWindow objects; those are skipped.
            if (watched->isWidgetType()) {
                RecordPointer(static_cast<QMouseEvent*>(event)->globalPosition());
            }
            break;
        }
        case QEvent::ToolTip: {
            auto* widget = qobject_cast<QWidget*>(watched);
            // Without a tooltip text the event goes on to Qt's normal handling.
            if (widget == nullptr || widget->toolTip().isEmpty()) {
                break;
            }
            TooltipPopup::ShowFor(widget, widget->toolTip());
            // Consuming the event keeps Qt from showing its own tooltip as well.
            return true;
        }
        default: break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tavlin
