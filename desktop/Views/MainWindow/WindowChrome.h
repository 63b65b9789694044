#pragma once

#include <QObject>
#include <QPoint>
#include <QSize>

class QWidget;

namespace tavlin {

// The window's own frame where it draws one: no system title bar; the program's title bar moves the
// window when dragged and maximises or restores it on a double click, and the window resizes from a
// thin band along its edges. Moves and resizes are handed to the window manager (startSystemMove,
// startSystemResize), so snapping and the manager's own rules still apply.
class WindowChrome : public QObject {
    Q_OBJECT

public:
    // Pixels along each edge of a normal (not maximised) window that resize it.
    static constexpr int ResizeBand = 4;

    // Everywhere but macOS, whose title bar buttons belong to the system.
    static bool DrawsOwnFrame();
    // The edges a press at `point` in a window of `size` resizes: corners give two; none inside.
    static Qt::Edges EdgesAt(QSize size, QPoint point, int band = ResizeBand);
    // Maximised and full-screen windows go back to normal; any other is maximised.
    static void ToggleMaximized(QWidget& window);

    // Makes `window` frameless (before it is first shown) and wires `titleBar`. Owned by the window.
    WindowChrome(QWidget* window, QWidget* titleBar);
    ~WindowChrome() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool FilterTitleBar(QEvent* event);
    bool FilterEdges(QObject* watched, QEvent* event);
    void SetEdgeCursor(Qt::Edges edges);

    QWidget* window_;
    QWidget* titleBar_;
    bool pressed_ = false;
    QPoint pressAt_;
    bool cursorOverridden_ = false;
    Qt::Edges cursorEdges_;
};

}  // namespace tavlin
