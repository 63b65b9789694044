#pragma once

#include <array>
#include <optional>
#include <vector>

#include "backtesting/engine/results/OpenPositionInfo.h"
#include "backtesting/engine/results/Trade.h"

class QSpacerItem;

namespace tavlin {

class Border;
class ScrollViewer;
class StackPanel;
class TextBlock;

// The Trades tab's rows: one per closed trade, numbered from 1, and the open position last. Only the rows
// in and near the view exist as widgets: a set of rows, enough for the tallest view the window allows, is
// bound to the trades there and bound again as the view scrolls, while empty room above and below stands
// for the others. A run of thousands of trades so costs a screenful of rows, and the next run reuses
// them. UI thread only; the rows belong to the host and go with it.
class TradeRowList {
public:
    TradeRowList(StackPanel* host, ScrollViewer* scroll);

    void Show(std::vector<Trade> trades, std::optional<OpenPositionInfo> open);
    // Binds the rows to the trades in view, after a scroll or a change of the view's height.
    void Place();

    // Every row, built or not: the closed trades and the open one.
    int RowCount() const;
    // The rows that exist now: the index of the first and how many follow it.
    int FirstBuilt() const { return first_; }
    int BuiltCount() const { return used_; }

    // Rows built beyond those in view, above and below, so that a short scroll shows rows already bound.
    static constexpr int Reserve = 8;

private:
    struct Row {
        Border* Frame = nullptr;
        std::array<TextBlock*, 8> Cells{};
        Border* OpenTag = nullptr;
    };

    Row& RowAt(int slot);
    void Bind(Row& row, int index);
    // Puts the first `used` rows between the room above and below; the others leave the layout.
    void Arrange(int used);
    void SizeRoom();
    // The height of one row with its margins, measured on a built row.
    int Pitch();

    StackPanel* host_;
    ScrollViewer* scroll_;
    std::vector<Trade> trades_;
    std::optional<OpenPositionInfo> open_;
    std::vector<Row> rows_;
    QSpacerItem* above_ = nullptr;
    QSpacerItem* below_ = nullptr;
    int first_ = 0;
    int used_ = 0;
    int pitch_ = 0;
    bool placing_ = false;
    // A new list was given: every row in use is bound again.
    bool rebind_ = false;
};

}  // namespace tavlin
