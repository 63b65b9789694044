#pragma once

#include <QWidget>
#include <vector>

#include "desktop/elements/Thickness.h"

namespace tavlin {

class UniformGridLayout;

// Children in equal cells, row after row, with a number of columns that can change while shown. The
// margin may be negative: a negative bottom lets the next sibling move up over the last row's empty
// inset.
class UniformGrid : public QWidget {
    Q_OBJECT

public:
    explicit UniformGrid(int columns = 1, QWidget* parent = nullptr);

    // Fewer than one column counts as one.
    UniformGrid& Columns(int columns);
    int ColumnCount() const;
    int RowCount() const;
    UniformGrid& Margin(const Thickness& dips);

    template <typename T>
    T* Add(T* child) {
        AddWidget(child);
        return child;
    }

    // The cell (row, column) the child stands in now, or (-1, -1) when it is not a child.
    std::pair<int, int> CellOf(const QWidget* child) const;

private:
    void AddWidget(QWidget* child);

    UniformGridLayout* layout_;
};

}  // namespace tavlin
