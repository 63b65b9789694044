#include "desktop/Views/MainWindow/features/strategy/TradeRowList.h"

#include <QEvent>
#include <QScrollBar>
#include <QSpacerItem>
#include <algorithm>

#include "client_core/text/NumberFormats.h"
#include "desktop/Views/MainWindow/features/shell/UiKit.h"
#include "desktop/Views/MainWindow/features/strategy/ResultTexts.h"
#include "desktop/elements/Border.h"
#include "desktop/elements/Grid.h"
#include "desktop/elements/MarginItem.h"
#include "desktop/elements/ScrollViewer.h"
#include "desktop/elements/StackPanel.h"
#include "desktop/elements/TextBlock.h"
#include "desktop/scale/InterfaceScale.h"

namespace tavlin {

namespace {

const QColor kClear{255, 255, 255, 0};
const Thickness kRowMargin{0, 2, 0, 2};

ColorRef GainBrush(double value) { return value >= 0 ? "AccentGreen" : "AccentRed"; }

// The small framed word of the chart workspace's tags ("OPEN").
Border* SmallTag(const QString& text) {
    auto* tag = new Border();
    tag->Background("SelectedPill")
        .BorderBrush("WhiteHair")
        .BorderThickness({1, 1, 1, 1})
        .CornerRadius(3)
        .Padding({4, 1, 4, 1});
    auto* label = tag->SetChild(new TextBlock(text));
    label->Foreground("TextSecondary").FontSize(9).Weight(600);
    tag->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return tag;
}

void SetCell(TextBlock* cell, const QString& text, ColorRef brush) {
    cell->setText(text);
    cell->Foreground(std::move(brush));
}

void SetShown(QWidget* widget, bool shown) {
    if (widget->isHidden() == shown) widget->setVisible(shown);
}

// Places the rows again when the view's height changes.
class ViewResizeFilter : public QObject {
public:
    ViewResizeFilter(QObject* view, TradeRowList& rows) : QObject(view), rows_(rows) {}

    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) rows_.Place();
        return false;
    }

private:
    TradeRowList& rows_;
};

}  // namespace

// The wiring lives here rather than in a Wire method: the list is made by the results views when the
// first run shows, long after the controls exist, and the controls it listens to own the connections.
TradeRowList::TradeRowList(StackPanel* host, ScrollViewer* scroll) : host_(host), scroll_(scroll) {
    scroll_->viewport()->installEventFilter(new ViewResizeFilter(scroll_->viewport(), *this));
    QObject::connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, host_, [this](int) { Place(); });
    // Queued, so that the rows' texts took their new size before it is measured.
    QObject::connect(
        &InterfaceScale::Instance(), &InterfaceScale::FactorChanged, host_, [this](double) { Place(); },
        Qt::QueuedConnection);
}

int TradeRowList::RowCount() const { return static_cast<int>(trades_.size()) + (open_ ? 1 : 0); }

void TradeRowList::Show(std::vector<Trade> trades, std::optional<OpenPositionInfo> open) {
    trades_ = std::move(trades);
    open_ = std::move(open);
    // Every row in view is bound afresh; Place keeps the scroll position where the list allows it.
    rebind_ = true;
    Place();
}

TradeRowList::Row& TradeRowList::RowAt(int slot) {
    while (static_cast<int>(rows_.size()) <= slot) {
        Row row;
        row.Frame = new Border(host_);
        row.Frame->hide();
        row.Frame->setObjectName(QStringLiteral("TradeRow"));
        row.Frame->Background(kClear);
        UiKit::WireRowHover(row.Frame);
        auto* grid = row.Frame->SetChild(new Grid());
        std::vector<Grid::Definition> columns{{GridLength::Pixels(36)}};
        columns.resize(8, {GridLength::Star()});
        grid->Columns(std::move(columns));
        for (int column = 0; column < 8; ++column) {
            auto* cell = new TextBlock();
            cell->FontSize(12);
            grid->Place(cell, 0, column);
            row.Cells[static_cast<std::size_t>(column)] = cell;
        }
        // The open position shows its tag where closed trades show their trigger; the trigger stays the
        // cell's first widget.
        row.OpenTag =
            grid->PlaceWithMargin(SmallTag(QStringLiteral("OPEN")), 0, 5, {}, Qt::AlignLeft | Qt::AlignVCenter);
        row.OpenTag->hide();
        rows_.push_back(row);
    }
    return rows_[static_cast<std::size_t>(slot)];
}

void TradeRowList::Bind(Row& row, int index) {
    static const QString timePattern = QStringLiteral("MMM d HH:mm");
    const auto cell = [&row](int column) { return row.Cells[static_cast<std::size_t>(column)]; };
    const bool isOpen = index >= static_cast<int>(trades_.size());
    SetShown(cell(5), !isOpen);
    SetShown(row.OpenTag, isOpen);
    SetCell(cell(0), QString::number(index + 1), "TextSecondary");
    if (!isOpen) {
        const Trade& trade = trades_[static_cast<std::size_t>(index)];
        row.Frame->setToolTip(ResultTexts::TradeRowTip(trade));
        SetCell(cell(1), ResultTexts::FormatTime(trade.EntryTime, timePattern), "TextPrimary");
        SetCell(cell(2), ResultTexts::FormatTime(trade.ExitTime, timePattern), "TextPrimary");
        SetCell(cell(3), ResultTexts::Fixed(trade.EntryPrice, 2, true), "TextPrimary");
        SetCell(cell(4), ResultTexts::Fixed(trade.ExitPrice, 2, true), "TextPrimary");
        if (trade.StopAssumed) {
            SetCell(cell(5), QStringLiteral("Stop-Loss*"), "Amber");
        } else {
            SetCell(cell(5), ResultTexts::ExitReasonText(trade.ExitReason), "TextPrimary");
        }
        SetCell(cell(6), ResultTexts::SignedFixed(trade.PnL(), 2), GainBrush(trade.PnL()));
        SetCell(cell(7), NumberFormats::FormatSignedPercent(trade.ReturnPct(), 1), GainBrush(trade.ReturnPct()));
        return;
    }
    const OpenPositionInfo& open = *open_;
    row.Frame->setToolTip(ResultTexts::OpenRowTip(open));
    SetCell(cell(1), ResultTexts::FormatTime(open.EntryTime, timePattern), "TextPrimary");
    SetCell(cell(2), QStringLiteral("Open"), "TextSecondary");
    SetCell(cell(3), ResultTexts::Fixed(open.EntryPrice, 2, true), "TextPrimary");
    SetCell(cell(4), ResultTexts::Fixed(open.LastBarClose, 2, true), "TextSecondary");
    cell(5)->setText(QString());
    SetCell(cell(6), ResultTexts::SignedFixed(open.UnrealizedPnL, 2) + QStringLiteral(" so far"),
            GainBrush(open.UnrealizedPnL));
    const double returnPct = ResultTexts::OpenReturnPct(open);
    SetCell(cell(7), NumberFormats::FormatSignedPercent(returnPct, 1), GainBrush(returnPct));
}

int TradeRowList::Pitch() {
    Row& row = RowAt(0);
    row.Frame->ensurePolished();
    const int margins = MarginItem::Round(kRowMargin.Top) + MarginItem::Round(kRowMargin.Bottom);
    return std::max(1, row.Frame->sizeHint().height() + margins + std::max(0, host_->Layout()->spacing()));
}

void TradeRowList::Arrange(int used) {
    QBoxLayout* layout = host_->Layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        // Rows placed here by anyone else go, as they would have with every run before.
        if (QWidget* other = item->widget();
            other != nullptr &&
            std::none_of(rows_.begin(), rows_.end(), [other](const Row& row) { return row.Frame == other; })) {
            other->hide();
            other->deleteLater();
        }
        delete item;
    }
    above_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    layout->addItem(above_);
    for (int slot = 0; slot < static_cast<int>(rows_.size()); ++slot) {
        Border* frame = rows_[static_cast<std::size_t>(slot)].Frame;
        if (slot < used) {
            host_->AddWithMargin(frame, kRowMargin);
            frame->show();
        } else {
            frame->hide();
        }
    }
    below_ = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    layout->addItem(below_);
    used_ = used;
}

void TradeRowList::SizeRoom() {
    above_->changeSize(0, first_ * pitch_, QSizePolicy::Minimum, QSizePolicy::Fixed);
    below_->changeSize(0, std::max(0, RowCount() - first_ - used_) * pitch_, QSizePolicy::Minimum, QSizePolicy::Fixed);
    host_->Layout()->invalidate();
}

void TradeRowList::Place() {
    // Arranging the rows moves the view, which asks for a place again.
    if (placing_) return;
    placing_ = true;
    const int count = RowCount();
    int want = 0;
    int first = 0;
    if (count > 0) {
        if (rebind_) Bind(RowAt(0), 0);
        pitch_ = Pitch();
        // Enough rows for the tallest view: it can grow up to the window's height without new rows.
        const int tallest = std::max(scroll_->viewport()->height(), host_->window()->height());
        want = std::min(count, tallest / pitch_ + 2 + 2 * Reserve);
        const int hostTop = scroll_->widget() != nullptr ? host_->mapTo(scroll_->widget(), QPoint(0, 0)).y() : 0;
        const int top = scroll_->verticalScrollBar()->value() - hostTop;
        const int bottom = top + scroll_->viewport()->height();
        first = std::clamp(first_, 0, count - want);
        const bool uncoveredAbove = first > 0 && top < first * pitch_;
        const bool uncoveredBelow = first + want < count && bottom > (first + want) * pitch_;
        if (uncoveredAbove || uncoveredBelow) first = std::clamp(top / pitch_ - Reserve, 0, count - want);
    }
    // The layout holds the room above, the rows in use and the room below, unless someone placed more.
    const bool arranged = used_ == want && host_->Layout()->count() == used_ + 2;
    if (rebind_ || !arranged || first != first_) {
        for (int slot = 0; slot < want; ++slot) Bind(RowAt(slot), first + slot);
        first_ = first;
        if (!arranged) Arrange(want);
        SizeRoom();
        rebind_ = false;
    }
    placing_ = false;
}

}  // namespace tavlin
