#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace tavlin {

class Border;
class MainWindow;
struct SavedStrategy;
struct StrategyListView;

// The STRATEGIES section of the library: the saved strategies as cards, narrowed and ordered by the
// library's view (filter box, sort and filter menu), the loaded one highlighted with its unsaved mark, a
// click loading a strategy onto the chart and, in edit mode, a delete icon. UI thread only.
class StrategyList {
public:
    static constexpr const char* NoStrategiesText =
        "No saved strategies yet \u2014 configure one in the Backtest drawer and hit Save.";
    static constexpr const char* NoMatchText = "No strategies match the filter.";

    explicit StrategyList(MainWindow& window);

    void BuildStrategyList();
    void HighlightStrategyCards();
    // Loaded and the bottom panel not showing portfolios.
    bool IsStrategyCardSelected(const std::string& id) const;

    // The grouped sort and filter menu of a view over these strategies; every choice changes the view
    // and then calls onChanged.
    static void ShowStrategySortMenu(QWidget* anchor, StrategyListView& view,
                                     const std::vector<SavedStrategy>& strategies, std::function<void()> onChanged);

    // The section's header handlers.
    void OnStrategyFilter(const QString& text);
    void OnStrategySearchToggle();
    void OnStrategySort();
    // The sort button is Brand while the view narrows the list.
    void PaintSortButton();

    const std::vector<std::pair<QPointer<Border>, std::string>>& StrategyCards() const { return cards_; }
    const std::map<std::string, QPointer<QWidget>>& StrategyUnsavedDots() const { return dots_; }

private:
    void ClearHost();

    MainWindow& window_;
    std::vector<std::pair<QPointer<Border>, std::string>> cards_;
    std::map<std::string, QPointer<QWidget>> dots_;
};

}  // namespace tavlin
