#pragma once

#include <QGridLayout>
#include <QWidget>
#include <vector>

#include "desktop/elements/GridLength.h"
#include "desktop/elements/LayoutElement.h"
#include "desktop/elements/Thickness.h"

namespace tavlin {

// Children in rows and columns whose sizes are fixed DIPs, content-sized or star shares.
class Grid : public QWidget {
    Q_OBJECT

public:
    struct Definition {
        GridLength Length;
        double Minimum = 0;
    };

    explicit Grid(QWidget* parent = nullptr);

    Grid& Columns(std::vector<Definition> columns);
    Grid& Rows(std::vector<Definition> rows);
    Grid& ColumnSpacing(double dips);
    Grid& RowSpacing(double dips);

    template <typename T>
    T* Place(T* child, int row, int column, int rowSpan = 1, int columnSpan = 1) {
        layout_->addWidget(child, row, column, rowSpan, columnSpan);
        return child;
    }

    // Places the child with a margin in DIPs (negative margins reach out of the cell) and, where given,
    // an alignment inside the cell and a vertical render offset (see MarginItem).
    template <typename T>
    T* PlaceWithMargin(T* child, int row, int column, const Thickness& margin, Qt::Alignment alignment = {},
                       double offsetY = 0) {
        PlaceItem(child, row, column, margin, alignment, offsetY);
        return child;
    }

    const std::vector<Definition>& ColumnDefinitions() const { return columns_; }
    const std::vector<Definition>& RowDefinitions() const { return rows_; }
    void SetColumn(int index, Definition definition);
    void SetRow(int index, Definition definition);
    QGridLayout* Layout() const { return layout_; }

private:
    void Apply();
    void PlaceItem(QWidget* child, int row, int column, const Thickness& margin, Qt::Alignment alignment,
                   double offsetY);

    QGridLayout* layout_;
    std::vector<Definition> columns_;
    std::vector<Definition> rows_;
    double columnSpacing_ = 0;
    double rowSpacing_ = 0;
};

}  // namespace tavlin
