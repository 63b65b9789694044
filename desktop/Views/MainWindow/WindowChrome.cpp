/*
 * Turns mouse events into system moves, system resizes and maximise toggles for a frameless
 * window. The same event filter sits on the application and on the title bar, and it asks the edge
 * band first, so a press in the top few pixels of the bar resizes instead of moving. A press
 * elsewhere on the bar is only remembered until a later move event has travelled far enough. The
 * hover cursor is an override for the whole application, so at most one is kept pushed at a time
 * and the destructor takes it back.
 */
#include "desktop/Views/MainWindow/WindowChrome.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace tavlin {

namespace {

Qt::CursorShape CursorFor(Qt::Edges edges) {
    const bool left = edges.testFlag(Qt::LeftEdge);
    const bool right = edges.testFlag(Qt::RightEdge);
    const bool top = edges.testFlag(Qt::TopEdge);
    const bool bottom = edges.testFlag(Qt::BottomEdge);
    if ((left && top) || (right && bottom)) return Qt::SizeFDiagCursor;
    if ((right && top) || (left && bottom)) return Qt::SizeBDiagCursor;
    if (left || right) return Qt::SizeHorCursor;
    return Qt::SizeVerCursor;
}

}  // namespace

bool WindowChrome::DrawsOwnFrame() {
#if defined(Q_OS_MACOS)
    return false;
#else
    return true;
#endif
}

// With a size of 200 x 100 and a band of 4, the point (2, 97) gives left and bottom, since 2 < 4
// and 97 >= 96, while x = 195 is still inside and 196 is the right band.
Qt::Edges WindowChrome::EdgesAt(QSize size, QPoint point, int band) {
    Qt::Edges edges;
    // Width and height are exclusive bounds. Points outside do arrive, because the pointer can be
    // captured during a drag, and without this test x = -5 would count as the left edge.
    if (point.x() < 0 || point.y() < 0 || point.x() >= size.width() || point.y() >= size.height()) return edges;
    if (point.x() < band) edges |= Qt::LeftEdge;
    if (point.x() >= size.width() - band) edges |= Qt::RightEdge;
    if (point.y() < band) edges |= Qt::TopEdge;
    if (point.y() >= size.height() - band) edges |= Qt::BottomEdge;
    return edges;
}

void WindowChrome::ToggleMaximized(QWidget& window) {
    if (window.isMaximized() || window.isFullScreen()) {
        window.showNormal();
    } else {
        window.showMaximized();
    }
}

WindowChrome::WindowChrome(QWidget* window, QWidget* titleBar) : QObject(window), window_(window), titleBar_(titleBar) {
    if (!DrawsOwnFrame()) return;
    window_->setWindowFlag(Qt::FramelessWindowHint, true);
    titleBar_->installEventFilter(this);
    // Presses near the edges land on whatever child lies there, so the band is watched for the whole
    // application and kept to this window's widgets.
    qApp->installEventFilter(this);
}

WindowChrome::~WindowChrome() {
    // The override belongs to the application and would outlast the window.
    if (cursorOverridden_) QGuiApplication::restoreOverrideCursor();
}

bool WindowChrome::eventFilter(QObject* watched, QEvent* event) {
    // An unconsumed title bar event comes through twice, first as the application's filter and
    // then as the bar's own, so handling it must bear repeating.
    if (FilterEdges(watched, event)) return true;
    if (watched == titleBar_ && FilterTitleBar(event)) return true;
    return QObject::eventFilter(watched, event);
}

bool WindowChrome::FilterTitleBar(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) return false;
            // The move starts once the pointer travels, so a double click still reaches the bar.
            pressed_ = true;
            pressAt_ = mouse->globalPosition().toPoint();
            return true;
        }
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (!pressed_ || !mouse->buttons().testFlag(Qt::LeftButton)) return false;
            // Manhattan length adds both axes: with a start distance of 10, a travel of 6 right
            // and 4 down begins the move, and 5 and 4 does not.
            if ((mouse->globalPosition().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance()) {
                return true;
            }
            // Cleared before the hand-over, so later moves of the same press can't start a second
            // one even if the window manager keeps the release.
            pressed_ = false;
            if (QWindow* handle = window_->windowHandle()) handle->startSystemMove();
            return true;
        }
        case QEvent::MouseButtonRelease: pressed_ = false; return false;
        case QEvent::MouseButtonDblClick: {
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
            pressed_ = false;
            ToggleMaximized(*window_);
            return true;
        }
        default: return false;
    }
}

bool WindowChrome::FilterEdges(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseMove && type != QEvent::MouseButtonPress && type != QEvent::Leave) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    // Comparing the top-level window leaves dialogs and popups alone, even those parented to this
    // window.
    if (widget == nullptr || widget->window() != window_) return false;
    if (type == QEvent::Leave) {
        // Children send Leave too when the pointer passes between them; only the window's own
        // means the pointer has left it.
        if (widget == window_) SetEdgeCursor({});
        return false;
    }
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const bool normal = !window_->isMaximized() && !window_->isFullScreen();
    // The event's own position is relative to whichever child got it, so the global one is mapped
    // into the window. Maximised and full-screen windows yield no edges, which also clears a
    // leftover resize cursor on the next hover.
    const Qt::Edges edges =
        normal ? EdgesAt(window_->size(), window_->mapFromGlobal(mouse->globalPosition().toPoint())) : Qt::Edges();
    if (type == QEvent::MouseMove) {
        // A drag that began inside keeps its own cursor.
        if (mouse->buttons() == Qt::NoButton) SetEdgeCursor(edges);
        return false;
    }
    if (edges == Qt::Edges() || mouse->button() != Qt::LeftButton) return false;
    if (QWindow* handle = window_->windowHandle()) handle->startSystemResize(edges);
    return true;
}

void WindowChrome::SetEdgeCursor(Qt::Edges edges) {
    if (edges == cursorEdges_ && cursorOverridden_ == (edges != Qt::Edges())) return;
    cursorEdges_ = edges;
    if (edges == Qt::Edges()) {
        if (cursorOverridden_) QGuiApplication::restoreOverrideCursor();
        cursorOverridden_ = false;
        return;
    }
    // Override cursors form a stack. Going from an edge to a corner replaces the top entry,
    // because a second push would need a second restore.
    if (cursorOverridden_) {
        QGuiApplication::changeOverrideCursor(CursorFor(edges));
    } else {
        QGuiApplication::setOverrideCursor(CursorFor(edges));
        cursorOverridden_ = true;
    }
}

}  // namespace tavlin
