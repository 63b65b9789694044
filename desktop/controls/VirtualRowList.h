#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <vector>

#include "desktop/elements/Thickness.h"

class QScrollBar;

namespace tavlin {

// A long list that builds widgets only for the rows in view. It is as high as all its rows, sits in a
// scrolling viewport (its nearest scroll area, where it follows the scroll bar and the viewport's size)
// and keeps widgets for the rows that the viewport shows plus a margin above and below; rows that leave
// the view go to a pool and are handed to the builder again for the rows that come into it (widgets
// left over once the rows in view are built are deleted, so that only rows in view exist). The rows'
// widgets are ordinary children, so their hover, clicks and keyboard focus behave as in any stack; a
// row keeps its widget while it is in view.
//
// Each row lies in a slot of its own height: the slot margin (DIPs, rounded as layouts round them)
// around the row's widget, which fills the rest of the slot at the list's width. A row's height comes
// from a height function, or is measured: rows of one shape (all rows, unless a shape function tells
// them apart) are as high as the first of them, built once to ask. UI thread only.
class VirtualRowList : public QWidget {
    Q_OBJECT

public:
    // Builds the widget of a row, or refreshes a pooled one (reused, else nullptr) for it. Returning
    // another widget than the reused one lets the list delete the reused one.
    using RowBuilder = std::function<QWidget*(int row, QWidget* reused)>;
    // A row's height in pixels without its slot margin; asked again when the interface scale changes.
    using RowHeight = std::function<int(int row)>;

    explicit VirtualRowList(QWidget* parent = nullptr);

    void SetBuilder(RowBuilder build);
    void SetSlotMargin(const Thickness& margin);
    // A slot margin per row (DIPs), for lists whose rows of several kinds sit apart differently.
    void SetSlotMargins(std::function<Thickness(int row)> marginOf);
    // Extra room kept built above and below the view, in pixels.
    void SetOverscan(int pixels);

    // A row's shape: rows of one shape are equally high.
    using RowShape = std::function<int(int row)>;

    // A new set of rows: every built widget goes back to the pool, the rows in view are built again.
    void SetRows(int count, RowHeight heightOf = {});
    // A new set of rows measured by shape.
    void SetShapedRows(int count, RowShape shapeOf);
    // The rows stay, their widgets are built again (their data changed).
    void RefreshRows();

    int RowCount() const { return count_; }
    // The widget of a row while it is built, else nullptr.
    QWidget* RowWidget(int row) const;
    // The rows built now, in order.
    std::vector<int> BuiltRows() const;
    // The row's slot in the list's coordinates.
    QRect RowRect(int row) const;
    // The row whose slot holds y (list coordinates), or -1.
    int RowAt(int y) const;
    // Scrolls the nearest scroll area so that the row is in view, and builds it.
    QWidget* ScrollToRow(int row);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void Rebuild(bool refreshAll);
    void Relayout();
    void ComputeOffsets();
    QMargins SlotMargin(int row) const;
    int MeasuredHeight(int row);
    void ReleaseAll();
    void TrimPool();
    void KeepChildOrder();
    QWidget* Build(int row);
    void Attach();
    // The part of the list in view, in its coordinates, with the overscan.
    std::pair<int, int> ViewSpan() const;
    void Place(int row, QWidget* widget) const;

    RowBuilder build_;
    RowHeight heightOf_;
    RowShape shapeOf_;
    Thickness margin_;
    std::function<Thickness(int row)> marginOf_;
    int overscan_ = 120;
    int count_ = 0;
    std::map<int, int> measured_;  // shape -> height
    // The widths the measured rows ask for, as a stack of them would.
    int hintWidth_ = 0;
    int minimumWidth_ = 0;
    std::vector<int> offsets_;  // count_ + 1 slot tops; the last is the total height
    std::map<int, QWidget*> built_;
    std::vector<QWidget*> pool_;
    // The nearest scroll area's viewport and bar, held as themselves: the area may be in its destructor
    // while its children go.
    QPointer<QWidget> viewport_;
    QPointer<QScrollBar> bar_;
    bool laying_ = false;
};

}  // namespace tavlin
