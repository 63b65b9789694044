#pragma once

#include <QComboBox>

namespace tavlin {

// A drop-down choice in the application's combo-box look; the window shell fills and handles it.
class ComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit ComboBox(QWidget* parent = nullptr) : QComboBox(parent) {}
};

}  // namespace tavlin
