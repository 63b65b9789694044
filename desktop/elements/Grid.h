#pragma once

#include <QGridLayout>
#include <QPointer>
#include <QWidget>
#include <optional>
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

    // Layers laid over every cell, whatever the rows and columns: an overlay covers the whole grid,
    // outside its layout, above every child. A higher z-index covers a lower one; among equal ones the
    // later covers the earlier.
    static constexpr int OverlaySpan = 99;
    void AddOverlay(QWidget* overlay, int zIndex);
    // Hides the overlay and deletes it once control is back in the event loop (its own handlers may be
    // running). False, changing nothing, when it is not an overlay of this grid.
    bool RemoveOverlay(QWidget* overlay);
    // The open overlays, bottom first.
    std::vector<QWidget*> Overlays() const;
    std::optional<int> OverlayZIndex(const QWidget* overlay) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Overlay {
        QPointer<QWidget> Widget;
        int ZIndex;
    };
    void Restack();

    void Apply();
    void PlaceItem(QWidget* child, int row, int column, const Thickness& margin, Qt::Alignment alignment,
                   double offsetY);

    QGridLayout* layout_;
    std::vector<Definition> columns_;
    std::vector<Definition> rows_;
    double columnSpacing_ = 0;
    double rowSpacing_ = 0;
    std::vector<Overlay> overlays_;
};

}  // namespace tavlin
