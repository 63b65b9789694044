#pragma once

#include <QWidget>
#include <optional>

namespace tavlin {

// Minimise, maximise (restore while maximised) and close for a window that draws its own title bar:
// thin strokes in "TextSecondary" that turn "TextPrimary" on a "WhiteHair" ground under the pointer;
// close turns white on "AccentRed". They act on the window they are in.
class CaptionButtons : public QWidget {
    Q_OBJECT

public:
    enum class Button { Minimize, Maximize, Close };
    static constexpr double ButtonWidth = 40;

    explicit CaptionButtons(QWidget* parent = nullptr);

    // The button under a point of this widget, if any.
    std::optional<Button> ButtonAt(QPoint point) const;
    QRect ButtonRect(Button button) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::optional<Button> hovered_;
    std::optional<Button> pressed_;
};

}  // namespace tavlin
