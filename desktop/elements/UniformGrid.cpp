/*
 * Sizes and places children in a grid of equal cells, through a private layout that the widget
 * creates and forwards to. Qt asks the layout for its hints, which come from one shared cell size
 * times the columns and rows, and then hands it a rectangle to divide. Child order alone decides
 * the cell, so no positions are stored. The margin stays in DIPs and is turned into pixels at each
 * measurement, so a scale change only has to invalidate the layout.
 */
#include "desktop/elements/UniformGrid.h"

#include <QLayout>
#include <QWidgetItem>
#include <algorithm>

#include "desktop/scale/InterfaceScale.h"

namespace tavlin {

// Equal cells: every cell is as wide as the widest child wants and as high as the highest, and the
// layout's room is split evenly between the columns. Hidden children keep their cell, as a cell of a
// uniform grid does.
class UniformGridLayout : public QLayout {
public:
    explicit UniformGridLayout(QWidget* parent) : QLayout(parent) { setContentsMargins(0, 0, 0, 0); }
    // The layout owns its items but not the widgets inside them, which belong to the parent
    // widget.
    ~UniformGridLayout() override {
        for (QLayoutItem* item : items_) {
            delete item;
        }
    }

    void addItem(QLayoutItem* item) override { items_.push_back(item); }
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override {
        return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
    }
    // The caller owns the returned item. Null for an index out of range is what ends a loop that
    // empties the layout.
    QLayoutItem* takeAt(int index) override {
        if (index < 0 || index >= count()) {
            return nullptr;
        }
        QLayoutItem* item = items_[static_cast<std::size_t>(index)];
        items_.erase(items_.begin() + index);
        invalidate();
        return item;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return false; }

    void SetColumns(int columns) {
        // Rows, setGeometry and CellOf divide by this number, so it must stay at least one.
        columns_ = std::max(1, columns);
        invalidate();
    }
    int Columns() const { return columns_; }
    // Rounds up, so a part-filled last row counts: 7 children in 3 columns give (7 + 2) / 3 = 3
    // rows, and no children give 0.
    int Rows() const { return (count() + columns_ - 1) / columns_; }
    void SetMargin(const Thickness& dips) {
        margin_ = dips;
        invalidate();
    }

    QSize sizeHint() const override { return Total(Cell(false)); }
    QSize minimumSize() const override { return Total(Cell(true)); }

    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        const QMargins m = Pixels();
        const int width = std::max(0, rect.width() - m.left() - m.right());
        // The height comes from the hints and not from the rectangle, so spare height stays empty
        // below the last row.
        const int cellHeight = Cell(false).height();
        for (int i = 0; i < count(); ++i) {
            const int row = i / columns_;
            const int column = i % columns_;
            // Whole-pixel edges that add up to the room, so the cells never drift apart.
            const int left = width * column / columns_;
            // With 100 pixels and 3 columns the edges are 0, 33, 66 and 100, so the widths are 33,
            // 33 and 34.
            const int right = width * (column + 1) / columns_;
            items_[static_cast<std::size_t>(i)]->setGeometry(QRect(
                rect.left() + m.left() + left, rect.top() + m.top() + row * cellHeight, right - left, cellHeight));
        }
    }

private:
    QMargins Pixels() const {
        const auto px = [](double dips) { return InterfaceScale::ToPixelsRounded(dips); };
        return {px(margin_.Left), px(margin_.Top), px(margin_.Right), px(margin_.Bottom)};
    }
    // A hidden child reports an empty size, so it holds its place in the order without enlarging
    // the cells.
    QSize Cell(bool minimum) const {
        QSize cell(0, 0);
        for (QLayoutItem* item : items_) {
            cell = cell.expandedTo(minimum ? item->minimumSize() : item->sizeHint());
        }
        return cell;
    }
    // Negative margins can outweigh the cells, hence the floor at zero. Two rows of 40 with a
    // bottom margin of -10 ask for 70.
    QSize Total(QSize cell) const {
        const QMargins m = Pixels();
        return {std::max(0, cell.width() * columns_ + m.left() + m.right()),
                std::max(0, cell.height() * Rows() + m.top() + m.bottom())};
    }

    std::vector<QLayoutItem*> items_;
    int columns_ = 1;
    Thickness margin_;
};

UniformGrid::UniformGrid(int columns, QWidget* parent) : QWidget(parent), layout_(new UniformGridLayout(this)) {
    layout_->SetColumns(columns);
    // It paints nothing: a resize exposes only its new area.
    setAttribute(Qt::WA_StaticContents);
    connect(&InterfaceScale::Instance(), &InterfaceScale::FactorChanged, this,
            [this](double) { layout_->invalidate(); });
}

UniformGrid& UniformGrid::Columns(int columns) {
    // Compares the clamped number, so asking for 0 when there is already 1 column causes no new
    // layout.
    if (std::max(1, columns) != layout_->Columns()) {
        layout_->SetColumns(columns);
        updateGeometry();
    }
    return *this;
}

int UniformGrid::ColumnCount() const { return layout_->Columns(); }

int UniformGrid::RowCount() const { return layout_->Rows(); }

UniformGrid& UniformGrid::Margin(const Thickness& dips) {
    layout_->SetMargin(dips);
    updateGeometry();
    return *this;
}

std::pair<int, int> UniformGrid::CellOf(const QWidget* child) const {
    for (int i = 0; i < layout_->count(); ++i) {
        if (layout_->itemAt(i)->widget() == child) {
            // Mirrors the placement in setGeometry: index 4 in 3 columns is row 1, column 1.
            return {i / layout_->Columns(), i % layout_->Columns()};
        }
    }
    return {-1, -1};
}

void UniformGrid::AddWidget(QWidget* child) { layout_->addWidget(child); }

}  // namespace tavlin
