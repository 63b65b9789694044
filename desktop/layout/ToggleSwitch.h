#pragma once

#include <QAbstractButton>

namespace tavlin {

// An on/off switch without labels: a rounded track ("Brand" when on, "Divider" when off) with a
// round knob. IsCheckedChanged is QAbstractButton::toggled.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT

public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace tavlin
