#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QMenu;

namespace tavlin {

// A row of tabs that never cuts one. While the row is too narrow for all of them, the last tabs fold
// into an overflow button at its end ("»"), whose menu lists them and chooses one; every tab stays
// reachable and every label shown is whole. Tabs keep their own size and look; the strip only places
// them, vertically centred, `spacing` DIPs apart.
class TabStrip : public QWidget {
    Q_OBJECT

public:
    explicit TabStrip(QWidget* parent = nullptr);

    TabStrip& Spacing(double dips);
    // `title` names the tab in the overflow menu; `choose` is what choosing it there does.
    void AddTab(QWidget* tab, const QString& title, std::function<void()> choose);
    // Which tab is the chosen one, as its look tells: the overflow button takes the active look while
    // it holds that tab, and the menu ticks it.
    void SetIsCurrent(std::function<bool(const QWidget*)> isCurrent);

    QWidget* OverflowButton() const { return overflow_; }
    // The tabs folded into the overflow button now, in their order.
    std::vector<QWidget*> FoldedTabs() const;
    int TabCount() const { return static_cast<int>(tabs_.size()); }
    QWidget* TabAt(int index) const { return tabs_[static_cast<std::size_t>(index)].Widget; }
    // The menu the overflow button opens, filled for the folded tabs (for tests; the button shows it).
    QMenu* BuildOverflowMenu();
    bool OverflowHoldsCurrent() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Tab {
        QWidget* Widget = nullptr;
        QString Title;
        std::function<void()> Choose;
    };
    void Arrange();
    void OpenOverflowMenu();
    int SpacingPx() const;

    std::vector<Tab> tabs_;
    QWidget* overflow_;
    std::function<bool(const QWidget*)> isCurrent_;
    double spacing_ = 20;
    int shown_ = 0;
    bool arranging_ = false;
};

}  // namespace tavlin
