#pragma once

#include <QComboBox>
#include <QStringList>

namespace tavlin {

// A drop-down list; its look comes from the application style sheet.
class ComboBox : public QComboBox {
    Q_OBJECT

public:
    explicit ComboBox(const QStringList& items = {}, QWidget* parent = nullptr) : QComboBox(parent) {
        addItems(items);
        if (!items.isEmpty()) {
            setCurrentIndex(0);
        }
    }
};

}  // namespace tavlin
