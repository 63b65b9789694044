#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "client_core/account/SavedStrategy.h"

class QWidget;

namespace tavlin {

class Border;
class MainWindow;
struct StrategyListView;
class VirtualRowList;

// The STRATEGIES section of the library: the saved strategies as cards, narrowed and ordered by the
// library's view (filter box, sort and filter menu), the loaded one highlighted with its unsaved mark, a
// click loading a strategy onto the chart and, in edit mode, a delete icon. The cards are built for the
// strategies in view only (VirtualRowList). UI thread only.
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

    // The cards built now (the strategies in view), in the list's order, with their strategies' ids.
    std::vector<std::pair<QPointer<Border>, std::string>> StrategyCards() const;
    // The strategies the list shows, in its order.
    const std::vector<SavedStrategy>& ShownStrategies() const { return shown_; }
    // The list of the cards, while the section shows strategies.
    VirtualRowList* StrategyRows() const;
    const std::map<std::string, QPointer<QWidget>>& StrategyUnsavedDots() const { return dots_; }

private:
    void ClearHost();
    QWidget* BuildCard(int index, QWidget* reused);
    // Cards with and without tags or a second line differ in height.
    int CardShape(const SavedStrategy& strategy);

    MainWindow& window_;
    std::vector<SavedStrategy> shown_;
    bool editMode_ = false;
    QPointer<VirtualRowList> list_;
    std::map<std::string, QPointer<QWidget>> dots_;
    // Whether a strategy is short, by id with the hash of the document it was read from.
    std::unordered_map<std::string, std::pair<std::size_t, bool>> shortByDocument_;
};

}  // namespace tavlin
