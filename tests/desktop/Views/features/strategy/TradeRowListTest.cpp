#include "desktop/Views/MainWindow/features/strategy/TradeRowList.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QScrollBar>

#include "desktop/Views/MainWindow/features/strategy/ResultTexts.h"
#include "desktop/Views/MainWindow/features/strategy/ResultsViews.h"
#include "tests/desktop/Views/features/strategy/StrategyWindow.h"

namespace tavlin::testing {
namespace {

using TradeRowListTest = StrategyWindowTest;

std::vector<Trade> Trades(int count, double entry = 100) {
    std::vector<Trade> trades;
    for (int i = 0; i < count; ++i) {
        Trade trade;
        trade.EntryTime = DateTime::Utc(2026, 1, 1) + TimeSpan::FromHours(2.0 * i);
        trade.ExitTime = trade.EntryTime + TimeSpan::FromHours(1);
        trade.EntryPrice = entry;
        trade.ExitPrice = entry + (i % 2 ? 1 : -1);
        trade.Quantity = 10;
        trade.StopAssumed = i % 7 == 3;
        trade.ExitReason = trade.StopAssumed ? ExitReason::StopLoss : ExitReason::Condition;
        trades.push_back(trade);
    }
    return trades;
}

OpenPositionInfo Open() {
    OpenPositionInfo open;
    open.EntryTime = DateTime::Utc(2026, 6, 1, 9);
    open.EntryPrice = 100;
    open.Quantity = 10;
    open.LastBarTime = DateTime::Utc(2026, 6, 3, 12);
    open.LastBarClose = 105;
    open.UnrealizedPnL = 50;
    return open;
}

QString Cell(QWidget* row, int column) {
    auto* grid = static_cast<Grid*>(static_cast<Border*>(row)->Child());
    return static_cast<QLabel*>(grid->Layout()->itemAtPosition(0, column)->widget())->text();
}

int Number(QWidget* row) { return Cell(row, 0).toInt(); }

class TradesTab {
public:
    explicit TradesTab(MainWindow& w) : w_(w) {}

    void Show(std::vector<Trade> trades, std::optional<OpenPositionInfo> open = std::nullopt) {
        w_.ResultViews().RenderTradeRows(trades, open);
        Settle();
    }
    void ScrollTo(int value) {
        w_.TradesContent->verticalScrollBar()->setValue(value);
        Settle();
    }
    QScrollBar* Bar() const { return w_.TradesContent->verticalScrollBar(); }

    // Every built row sits where its number puts it, the view's rows are all built, and the rows are
    // those the trades give.
    void ExpectRowsInPlace(const std::vector<Trade>& trades, int pitch, int firstTop) {
        const std::vector<QWidget*> rows = LaidOut(w_.TradesHost);
        ASSERT_FALSE(rows.empty());
        for (QWidget* row : rows) {
            const int number = Number(row);
            EXPECT_EQ(row->y(), firstTop + (number - 1) * pitch) << number;
            if (number <= static_cast<int>(trades.size())) {
                const Trade& trade = trades[static_cast<std::size_t>(number - 1)];
                EXPECT_EQ(Cell(row, 3), ResultTexts::Fixed(trade.EntryPrice, 2, true)) << number;
                EXPECT_EQ(Cell(row, 5), trade.StopAssumed ? "Stop-Loss*" : "Signal") << number;
                EXPECT_EQ(row->toolTip(), ResultTexts::TradeRowTip(trade)) << number;
            }
        }
        const int viewTop = w_.TradesHost->mapFrom(w_.TradesContent->viewport(), QPoint(0, 0)).y();
        const int viewBottom = std::min(viewTop + w_.TradesContent->viewport()->height(), w_.TradesHost->height());
        // Each row's slot begins its margin above it.
        EXPECT_LE(rows.front()->y() - firstTop, std::max(viewTop, 0));
        EXPECT_GE(rows.back()->y() - firstTop + pitch, viewBottom);
    }

private:
    MainWindow& w_;
};

// A long list builds a screenful of rows, stands for the rest with empty room, and binds the rows to the
// trades wherever the view scrolls.
TEST_F(TradeRowListTest, ALongListBuildsTheRowsInViewWhereverItScrolls) {
    MainWindow& w = Window();
    w.Results().SelectTab(QStringLiteral("trades"), true);
    Settle();
    TradesTab tab(w);
    const std::vector<Trade> trades = Trades(600);
    tab.Show(trades, Open());
    const TradeRowList& list = *w.ResultViews().TradeRows();
    EXPECT_EQ(list.RowCount(), 601);
    EXPECT_LT(list.BuiltCount(), 120);
    const std::vector<QWidget*> rows = LaidOut(w.TradesHost);
    ASSERT_GE(rows.size(), 2u);
    EXPECT_EQ(Number(rows[0]), 1);
    const int firstTop = rows[0]->y();
    const int pitch = rows[1]->y() - rows[0]->y();
    ASSERT_GT(pitch, 0);
    // The scroll range holds every row.
    EXPECT_GE(w.TradesHost->height(), 601 * pitch);
    EXPECT_LE(w.TradesHost->height(), 601 * pitch + pitch);
    tab.ExpectRowsInPlace(trades, pitch, firstTop);

    const int end = tab.Bar()->maximum();
    ASSERT_GT(end, 500 * pitch);
    for (const int value : {pitch, 7 * pitch + 3, end / 3, end / 2, end / 2 - 1, end - 5 * pitch, end, 0}) {
        SCOPED_TRACE(value);
        tab.ScrollTo(value);
        tab.ExpectRowsInPlace(trades, pitch, firstTop);
    }

    // At the end the open position is the last row, with its tag where a trigger would be.
    tab.ScrollTo(end);
    QWidget* last = LaidOut(w.TradesHost).back();
    EXPECT_EQ(Number(last), 601);
    EXPECT_EQ(Cell(last, 2), "Open");
    EXPECT_TRUE(Cell(last, 6).endsWith(" so far"));
    EXPECT_EQ(last->toolTip(), ResultTexts::OpenRowTip(Open()));
    auto* grid = static_cast<Grid*>(static_cast<Border*>(last)->Child());
    EXPECT_TRUE(grid->Layout()->itemAtPosition(0, 5)->widget()->isHidden());
    // A closed trade bound to the same row afterwards shows its trigger again and no tag.
    tab.Show(Trades(3));
    ASSERT_EQ(LaidOut(w.TradesHost).size(), 3u);
    for (QWidget* row : LaidOut(w.TradesHost)) {
        EXPECT_FALSE(static_cast<Grid*>(static_cast<Border*>(row)->Child())
                         ->Layout()
                         ->itemAtPosition(0, 5)
                         ->widget()
                         ->isHidden());
        EXPECT_EQ(row->findChildren<Border*>().size(), 1u);  // the tag
        EXPECT_TRUE(row->findChildren<Border*>().front()->isHidden());
    }
}

// Each run binds the rows it needs out of those already built: no row is left over from a longer run,
// and no widgets pile up.
TEST_F(TradeRowListTest, ANewRunReusesTheRowsAndLeavesNoneOfTheLastRun) {
    MainWindow& w = Window();
    w.Results().SelectTab(QStringLiteral("trades"), true);
    Settle();
    TradesTab tab(w);
    tab.Show(Trades(400));
    tab.ScrollTo(tab.Bar()->maximum());
    const auto built = w.TradesHost->findChildren<Border*>(QStringLiteral("TradeRow")).size();

    const struct {
        int trades;
        bool open;
        double entry;
    } runs[] = {{400, false, 120}, {5, true, 90}, {0, false, 100}, {1, false, 100}, {0, true, 100}, {250, true, 80}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.trades);
        const std::vector<Trade> trades = Trades(run.trades, run.entry);
        tab.Show(trades, run.open ? std::optional<OpenPositionInfo>(Open()) : std::nullopt);
        const std::vector<QWidget*> rows = LaidOut(w.TradesHost);
        const int count = run.trades + (run.open ? 1 : 0);
        if (count <= 20) {
            ASSERT_EQ(static_cast<int>(rows.size()), count);
        }
        if (count > 0) {
            // A shorter list than the view's place shows its end; a long one keeps the place.
            const int shown = Number(rows.front());
            ASSERT_GE(shown, 1);
            if (shown <= run.trades) {
                EXPECT_EQ(Cell(rows.front(), 3),
                          ResultTexts::Fixed(trades[static_cast<std::size_t>(shown - 1)].EntryPrice, 2, true));
            }
            EXPECT_EQ(Number(rows.back()), std::min(count, shown + static_cast<int>(rows.size()) - 1));
        }
        for (QWidget* row : rows) EXPECT_FALSE(row->isHidden());
        EXPECT_LE(w.TradesHost->findChildren<Border*>(QStringLiteral("TradeRow")).size(), built);
    }
}

// Rows placed in the host by anything else go with the next run, as they did when every run rebuilt it.
TEST_F(TradeRowListTest, RowsPlacedByOthersGoWithTheNextRun) {
    MainWindow& w = Window();
    const QPointer<TextBlock> stray = w.TradesHost->Add(new TextBlock(QStringLiteral("stray")));
    TradesTab tab(w);
    tab.Show(Trades(2));
    const std::vector<QWidget*> rows = LaidOut(w.TradesHost);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(Number(rows[0]), 1);
    EXPECT_TRUE(stray.isNull());
}

}  // namespace
}  // namespace tavlin::testing
