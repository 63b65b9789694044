#pragma once

#include <QAbstractButton>

namespace tavlin {

// An on/off switch without words beside the knob: a pill track ("Brand" while on, "Divider" while off)
// and a round knob. The owner reacts to its toggled signal.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT

public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tavlin
