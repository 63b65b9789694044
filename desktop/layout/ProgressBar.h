#pragma once

#include <QProgressBar>

namespace tavlin {

// A thin run-progress bar from 0 to 100 without a text.
class ProgressBar : public QProgressBar {
    Q_OBJECT

public:
    explicit ProgressBar(QWidget* parent = nullptr) : QProgressBar(parent) {
        setRange(0, 100);
        setValue(0);
        setTextVisible(false);
    }
};

}  // namespace tavlin
