#pragma once

#include <string>
#include <vector>

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QGridLayout;
class QVBoxLayout;

namespace tavlin {

class SpinnerRing;

// A layer over a region while its content loads: the spinner with an optional caption on a light wash,
// or a plain message on a strong wash. While it is shown, the covered controls fade out (opacity 0).
// Hidden at start; the owner sizes it over the region. UI thread only.
class LoadingOverlay : public QWidget {
    Q_OBJECT

public:
    explicit LoadingOverlay(QWidget* parent = nullptr);

    void ShowLoading(const QString& caption);
    void ShowMessage(const QString& text);
    // The caption under the spinner, shown exactly when it is not empty.
    void SetCaption(const QString& caption);
    void Hide();

    // The controls faded out while the overlay is shown; ones deleted meanwhile are skipped.
    std::vector<QPointer<QWidget>>& Covered() { return covered_; }
    void SetCornerRadius(double radius);

    SpinnerRing* Spinner() const { return spinner_; }
    QLabel* Caption() const { return caption_; }
    QLabel* Message() const { return message_; }
    // The theme key of the current wash ("ChartBgWash" or "ChartBgWashStrong"), empty before the first show.
    const std::string& WashKey() const { return wash_; }
    // The opacity a control is drawn with (1 without an opacity effect).
    static double OpacityOf(const QWidget& widget);
    static void SetOpacity(QWidget& widget, double opacity);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ApplyScaleAndTheme();
    void SetCoveredOpacity(double opacity);

    SpinnerRing* spinner_;
    QLabel* caption_;
    QLabel* message_;
    QVBoxLayout* stack_;
    std::vector<QPointer<QWidget>> covered_;
    std::string wash_;
    double cornerRadius_ = 0;
};

}  // namespace tavlin
