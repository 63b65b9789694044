#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;

namespace tavlin {

class TooltipBubble;

// The one tooltip window of the application: a bubble (background "ChartBg", border "TooltipBorder",
// padding 12,9,12,6, at most 900 wide) around the wrapped text in Inter at "ToolTipFontSize", placed
// by TooltipPlacement. It closes when the pointer leaves or presses on its target, on a key or the
// wheel, and when the target goes away.
class TooltipPopup : public QWidget {
    Q_OBJECT

public:
    static constexpr double MaxWidthDips = 900;

    static void ShowFor(QWidget* target, const QString& text);
    static void HideCurrent();
    // The window, once a tooltip has been shown.
    static TooltipPopup* Current();

    TooltipBubble* Bubble() const { return bubble_; }
    QLabel* Label() const { return label_; }
    QWidget* Target() const { return target_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TooltipPopup();
    void Open(QWidget* target, const QString& text);
    void Restyle();

    TooltipBubble* bubble_;
    QLabel* label_;
    QPointer<QWidget> target_;
    QMetaObject::Connection targetGone_;
};

}  // namespace tavlin
