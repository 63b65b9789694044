#pragma once

#include <QProxyStyle>

namespace tavlin {

// What the style sheet cannot say: the 600 ms tooltip delay, the hand cursor of buttons with a
// control theme, of icon buttons and of sliders, and hover repaints for icon buttons (their icons
// brighten under the pointer).
class TavlinStyle : public QProxyStyle {
    Q_OBJECT

public:
    static constexpr int ToolTipShowDelayMs = 600;

    TavlinStyle();

    int styleHint(StyleHint hint, const QStyleOption* option = nullptr, const QWidget* widget = nullptr,
                  QStyleHintReturn* returnData = nullptr) const override;
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;
};

}  // namespace tavlin
