/*
 * Lays children out in rows and columns through a QGridLayout and keeps a separate stack of
 * overlays above them. Track sizes and spacings are stored in DIPs; each setter and each scale
 * change runs Apply, which pushes them all to the layout in pixels. Overlays stay outside the
 * layout, so this class sizes, orders and deletes them itself.
 */
#include "desktop/elements/Grid.h"

#include <QResizeEvent>
#include <algorithm>
#include <cmath>

#include "desktop/elements/MarginItem.h"
#include "desktop/scale/InterfaceScale.h"

namespace tavlin {

namespace {

// Qt's stretch factors are integers; star weights such as 0.0001 keep their ratio at this resolution.
int StretchOf(const GridLength& length) {
    // A weight of 1 becomes 10000 and 0.0001 becomes 1. The floor of 1 keeps a tiny star weight
    // from rounding to 0, which would make it look like a fixed or content-sized track.
    return length.Kind == GridLength::Unit::Star ? std::max(1, static_cast<int>(std::lround(length.Value * 10000))) : 0;
}

}  // namespace

Grid::Grid(QWidget* parent) : QWidget(parent), layout_(new QGridLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    connect(&InterfaceScale::Instance(), &InterfaceScale::FactorChanged, this, [this](double) { Apply(); });
    // It paints nothing: a resize exposes only its new area.
    setAttribute(Qt::WA_StaticContents);
}

Grid& Grid::Columns(std::vector<Definition> columns) {
    columns_ = std::move(columns);
    Apply();
    return *this;
}

Grid& Grid::Rows(std::vector<Definition> rows) {
    rows_ = std::move(rows);
    Apply();
    return *this;
}

Grid& Grid::ColumnSpacing(double dips) {
    columnSpacing_ = dips;
    Apply();
    return *this;
}

Grid& Grid::RowSpacing(double dips) {
    rowSpacing_ = dips;
    Apply();
    return *this;
}

void Grid::PlaceItem(QWidget* child, int row, int column, const Thickness& margin, Qt::Alignment alignment,
                     double offsetY) {
    // Added as a plain widget first, so that it is adopted and shown as the layout does it, then given
    // its margin.
    layout_->addWidget(child, row, column);
    // Deletes only the layout's item for the child, not the child itself; otherwise the widget
    // would be in the layout twice.
    delete layout_->takeAt(layout_->indexOf(child));
    layout_->addItem(new MarginItem(child, margin, offsetY), row, column, 1, 1, alignment);
}

void Grid::SetColumn(int index, Definition definition) {
    if (index >= 0 && index < static_cast<int>(columns_.size())) {
        columns_[index] = definition;
        Apply();
    }
}

void Grid::SetRow(int index, Definition definition) {
    if (index >= 0 && index < static_cast<int>(rows_.size())) {
        rows_[index] = definition;
        Apply();
    }
}

void Grid::AddOverlay(QWidget* overlay, int zIndex) {
    // Reparenting hides a widget, hence the explicit show below.
    overlay->setParent(this);
    overlay->setGeometry(rect());
    overlays_.push_back({overlay, zIndex});
    // Stable: among equal z-indices the one added later stays above.
    std::stable_sort(overlays_.begin(), overlays_.end(),
                     [](const Overlay& a, const Overlay& b) { return a.ZIndex < b.ZIndex; });
    overlay->show();
    Restack();
}

bool Grid::RemoveOverlay(QWidget* overlay) {
    const auto found =
        std::find_if(overlays_.begin(), overlays_.end(), [overlay](const Overlay& o) { return o.Widget == overlay; });
    // The null test matters because an entry whose overlay was deleted elsewhere holds a null
    // pointer and would match a null argument.
    if (overlay == nullptr || found == overlays_.end()) return false;
    // Dropped from the list at once, so Overlays stops reporting it although the widget lives
    // until the deferred deletion.
    overlays_.erase(found);
    overlay->hide();
    overlay->deleteLater();
    return true;
}

std::vector<QWidget*> Grid::Overlays() const {
    std::vector<QWidget*> open;
    for (const Overlay& o : overlays_) {
        if (o.Widget) open.push_back(o.Widget.data());
    }
    return open;
}

std::optional<int> Grid::OverlayZIndex(const QWidget* overlay) const {
    for (const Overlay& o : overlays_) {
        if (o.Widget == overlay) return o.ZIndex;
    }
    return std::nullopt;
}

void Grid::Restack() {
    // Entries of overlays deleted elsewhere go first, since the loop below dereferences each
    // pointer. Raising from lowest to highest leaves the last one on top.
    std::erase_if(overlays_, [](const Overlay& o) { return o.Widget.isNull(); });
    for (const Overlay& o : overlays_) o.Widget->raise();
}

void Grid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (const Overlay& o : overlays_) {
        if (o.Widget) o.Widget->setGeometry(rect());
    }
}

void Grid::Apply() {
    const auto px = [](double dips) { return InterfaceScale::ToPixelsRounded(dips); };
    for (int i = 0; i < static_cast<int>(columns_.size()); ++i) {
        const auto& c = columns_[i];
        // A fixed track is a minimum size without stretch, and the larger of its two limits wins:
        // 200 DIPs with a minimum of 240 gives 240. Auto and star tracks use the minimum alone.
        const double minimum =
            c.Length.Kind == GridLength::Unit::Pixel ? std::max(c.Length.Value, c.Minimum) : c.Minimum;
        layout_->setColumnMinimumWidth(i, px(minimum));
        layout_->setColumnStretch(i, StretchOf(c.Length));
    }
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
        const auto& r = rows_[i];
        const double minimum =
            r.Length.Kind == GridLength::Unit::Pixel ? std::max(r.Length.Value, r.Minimum) : r.Minimum;
        layout_->setRowMinimumHeight(i, px(minimum));
        layout_->setRowStretch(i, StretchOf(r.Length));
    }
    layout_->setHorizontalSpacing(px(columnSpacing_));
    layout_->setVerticalSpacing(px(rowSpacing_));
}

}  // namespace tavlin
