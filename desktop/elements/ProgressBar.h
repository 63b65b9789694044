#pragma once

#include <QProgressBar>
#include <optional>

namespace tavlin {

// A thin bar from Minimum to Maximum without a text: a rounded "Divider" track with the done part in
// "Brand", both looked up at every paint. Its height is in DIPs and follows the interface scale.
class ProgressBar : public QProgressBar {
    Q_OBJECT

public:
    explicit ProgressBar(QWidget* parent = nullptr);

    ProgressBar& Height(double dips);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ApplySize();

    std::optional<double> height_;
};

}  // namespace tavlin
