#pragma once

#include <QAbstractButton>

namespace tavlin {

// An on/off switch without words beside the knob, in the toolkit's look: while on, a pill filled with
// the theme's "ToggleSwitchFillOn" (the accent) and a white knob; while off, an outlined pill and knob
// in "TextSecondary", which stand out on every card of both themes. The owner reacts to its toggled
// signal.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT

public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool hovered_ = false;
};

}  // namespace tavlin
