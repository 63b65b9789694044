/*
 * Shows a long list while keeping widgets mainly for the rows near the view; the list itself stays
 * as high as all its rows together. ComputeOffsets turns heights and margins into slot tops,
 * ViewSpan tells which stretch is in view, and Relayout matches the built rows to it through the
 * pool. Changes that affect heights compute the offsets first and lay out afterwards, since
 * finding and placing rows both read them. Scrolling, moving, showing and viewport resizes lead to
 * Relayout. Measuring may leave a sample in the pool, which the following Relayout reuses or
 * deletes.
 */
#include "desktop/controls/VirtualRowList.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "desktop/scale/InterfaceScale.h"

namespace tavlin {

namespace {

// DIPs to pixels as the layouts' margins round them (halves to even).
int Round(double dips) { return static_cast<int>(std::nearbyint(InterfaceScale::ToPixels(dips))); }

// Room a hidden list assumes it shows: a tall window's worth, so that its first rows exist at once.
constexpr int HiddenViewHeight = 720;

// The shape of the row a widget was built for.
constexpr const char* ShapeProperty = "virtualRowShape";

}  // namespace

VirtualRowList::VirtualRowList(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    offsets_.push_back(0);
    // A new scale changes margins and heights alike, so the measured heights are dropped first.
    // Built widgets stay and are placed again.
    connect(&InterfaceScale::Instance(), &InterfaceScale::FactorChanged, this, [this](double) {
        measured_.clear();
        ComputeOffsets();
        Rebuild(false);
    });
}

// Call this before setting rows: it neither measures nor builds, and without a builder a row with
// no height function counts as 0 high plus its margins.
void VirtualRowList::SetBuilder(RowBuilder build) { build_ = std::move(build); }

// A margin function set through SetSlotMargins takes precedence over this margin.
void VirtualRowList::SetSlotMargin(const Thickness& margin) {
    margin_ = margin;
    ComputeOffsets();
    Rebuild(false);
}

void VirtualRowList::SetSlotMargins(std::function<Thickness(int row)> marginOf) {
    marginOf_ = std::move(marginOf);
    ComputeOffsets();
    Rebuild(false);
}

void VirtualRowList::SetOverscan(int pixels) {
    overscan_ = std::max(0, pixels);
    Relayout();
}

void VirtualRowList::SetRows(int count, RowHeight heightOf) {
    count_ = std::max(0, count);
    heightOf_ = std::move(heightOf);
    shapeOf_ = {};
    measured_.clear();
    hintWidth_ = 0;
    minimumWidth_ = 0;
    // Released before the offsets are computed, because measuring prefers a row's built widget as
    // its sample, and that one still shows the old data.
    ReleaseAll();
    ComputeOffsets();
    Relayout();
}

// Rows of one shape share one measurement: shapes 0, 1, 0, 1 are measured on rows 0 and 1, and
// rows 2 and 3 take over those heights.
void VirtualRowList::SetShapedRows(int count, RowShape shapeOf) {
    count_ = std::max(0, count);
    heightOf_ = {};
    shapeOf_ = std::move(shapeOf);
    measured_.clear();
    hintWidth_ = 0;
    minimumWidth_ = 0;
    ReleaseAll();
    ComputeOffsets();
    Relayout();
}

// The widgets stay hidden children of the list until Build reuses them or TrimPool drops them.
void VirtualRowList::ReleaseAll() {
    for (auto& [row, widget] : built_) {
        widget->hide();
        pool_.push_back(widget);
    }
    built_.clear();
}

QWidget* VirtualRowList::Build(int row) {
    // The oldest first: a list built again hands each row the widget it had in the same place. Rows of
    // several shapes take the oldest of their own shape where there is one, so that a builder can refresh
    // it rather than build another.
    const int shape = shapeOf_ ? shapeOf_(row) : 0;
    // When no pooled widget has the row's shape, the oldest of another shape is handed over, so a
    // builder can't assume that the reused widget fits.
    auto pick = pool_.begin();
    if (shapeOf_) {
        const auto same = std::find_if(pool_.begin(), pool_.end(), [shape](const QWidget* pooled) {
            return pooled->property(ShapeProperty).toInt() == shape;
        });
        if (same != pool_.end()) pick = same;
    }
    QWidget* reused = nullptr;
    if (pick != pool_.end()) {
        reused = *pick;
        pool_.erase(pick);
    }
    QWidget* widget = build_(row, reused);
    widget->setProperty(ShapeProperty, shape);
    if (reused != nullptr && widget != reused) {
        reused->hide();
        reused->deleteLater();
    }
    if (widget->parentWidget() != this) {
        widget->setParent(this);
        // Hidden explicitly, or Qt would show the child together with the list before it has its
        // place. Callers place it first and then show it.
        widget->hide();
    }
    return widget;
}

// Heights are not asked again here; rows whose height changed need SetRows or SetShapedRows.
void VirtualRowList::RefreshRows() { Rebuild(true); }

void VirtualRowList::Rebuild(bool refreshAll) {
    if (refreshAll) ReleaseAll();
    for (auto& [row, widget] : built_) Place(row, widget);
    Relayout();
}

QMargins VirtualRowList::SlotMargin(int row) const {
    const Thickness m = marginOf_ ? marginOf_(row) : margin_;
    // Each side is rounded by itself: 1.4 pixels left and right take 1 + 1 = 2, not the 3 that the
    // rounded sum would give.
    return {Round(m.Left), Round(m.Top), Round(m.Right), Round(m.Bottom)};
}

int VirtualRowList::MeasuredHeight(int row) {
    if (!build_) return 0;
    QWidget* sample = nullptr;
    if (const auto found = built_.find(row); found != built_.end()) {
        sample = found->second;
    } else {
        sample = Build(row);
        // Put at the front so that the next Build finds it before older widgets and the measured
        // row can get its own sample back.
        pool_.insert(pool_.begin(), sample);
    }
    sample->ensurePolished();
    const QMargins margin = SlotMargin(row);
    hintWidth_ = std::max(hintWidth_, sample->sizeHint().width() + margin.left() + margin.right());
    minimumWidth_ = std::max(minimumWidth_, sample->minimumSizeHint().width() + margin.left() + margin.right());
    const int room = width() - margin.left() - margin.right();
    // A list without a width yet leaves no room to wrap in, so the size hints stand in until
    // resizeEvent measures again.
    int height = sample->hasHeightForWidth() && room > 0
                     ? sample->heightForWidth(room)
                     : std::max(sample->sizeHint().height(), sample->minimumSizeHint().height());
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires. A widget fixed at 40 with a hint of 25 gives 40.
    height = std::clamp(height, sample->minimumHeight(), std::max(sample->minimumHeight(), sample->maximumHeight()));
    return std::max(0, height);
}

void VirtualRowList::ComputeOffsets() {
    // Taken before the offsets change, so that the parent layout is only bothered when the hint
    // really differs.
    const QSize before = sizeHint();
    // One entry more than there are rows: two rows 20 high with margins of 2 above and 4 below
    // give 0, 26, 52, so RowRect can subtract neighbours for the last row too.
    offsets_.assign(static_cast<std::size_t>(count_) + 1, 0);
    int y = 0;
    for (int row = 0; row < count_; ++row) {
        offsets_[static_cast<std::size_t>(row)] = y;
        int height = 0;
        if (heightOf_) {
            height = std::max(0, heightOf_(row));
        } else if (build_) {
            const int shape = shapeOf_ ? shapeOf_(row) : 0;
            auto found = measured_.find(shape);
            if (found == measured_.end()) found = measured_.emplace(shape, MeasuredHeight(row)).first;
            height = found->second;
        }
        const QMargins margin = SlotMargin(row);
        y += margin.top() + height + margin.bottom();
    }
    offsets_.back() = y;
    if (sizeHint() != before) updateGeometry();
}

// With a height function nothing is measured, so both width hints stay 0.
QSize VirtualRowList::sizeHint() const { return {hintWidth_, offsets_.back()}; }
QSize VirtualRowList::minimumSizeHint() const { return {minimumWidth_, offsets_.back()}; }

QRect VirtualRowList::RowRect(int row) const {
    if (row < 0 || row >= count_) return {};
    const int top = offsets_[static_cast<std::size_t>(row)];
    return {0, top, width(), offsets_[static_cast<std::size_t>(row) + 1] - top};
}

int VirtualRowList::RowAt(int y) const {
    if (count_ == 0 || y < 0 || y >= offsets_.back()) return -1;
    // Finds the first slot top beyond y and steps back one. With offsets 0, 20, 20, 50 and y = 20
    // that is index 3, so row 2; the empty row 1 is passed over.
    const auto after = std::upper_bound(offsets_.begin(), offsets_.end(), y);
    return static_cast<int>(after - offsets_.begin()) - 1;
}

QWidget* VirtualRowList::RowWidget(int row) const {
    const auto found = built_.find(row);
    return found != built_.end() ? found->second : nullptr;
}

std::vector<int> VirtualRowList::BuiltRows() const {
    std::vector<int> rows;
    rows.reserve(built_.size());
    for (const auto& entry : built_) rows.push_back(entry.first);
    return rows;
}

QWidget* VirtualRowList::ScrollToRow(int row) {
    if (row < 0 || row >= count_) return nullptr;
    Attach();
    if (viewport_ != nullptr && bar_ != nullptr) {
        const QRect slot = RowRect(row);
        QScrollBar* bar = bar_.data();
        const int top = mapTo(viewport_.data(), slot.topLeft()).y();
        const int bottom = top + slot.height();
        const int viewHeight = viewport_->height();
        if (top < 0) {
            bar->setValue(bar->value() + top);
        } else if (bottom > viewHeight) {
            // In a view 400 high, a row from 380 to 420 scrolls by min(380, 20) = 20. One from 50
            // to 650 doesn't fit and scrolls by 50, so that its top shows.
            bar->setValue(bar->value() + std::min(top, bottom - viewHeight));
        }
    }
    Relayout();
    if (RowWidget(row) == nullptr) {
        // Out of reach of the view (a hidden or unplaced list): built where it belongs all the same.
        QWidget* widget = Build(row);
        Place(row, widget);
        widget->show();
        // A later Relayout returns the widget to the pool if the row is still outside the view.
        built_[row] = widget;
    }
    return RowWidget(row);
}

void VirtualRowList::Attach() {
    QAbstractScrollArea* found = nullptr;
    for (QWidget* up = parentWidget(); up != nullptr; up = up->parentWidget()) {
        // Being inside the area is not enough: a list that sits beside the viewport doesn't scroll
        // with it, so the search goes on upwards.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(up);
            area != nullptr && area->viewport()->isAncestorOf(this)) {
            found = area;
            break;
        }
    }
    QWidget* viewport = found != nullptr ? found->viewport() : nullptr;
    if (viewport == viewport_) return;
    if (viewport_ != nullptr) viewport_->removeEventFilter(this);
    if (bar_ != nullptr) disconnect(bar_.data(), nullptr, this, nullptr);
    viewport_ = viewport;
    bar_ = found != nullptr ? found->verticalScrollBar() : nullptr;
    if (viewport_ != nullptr) viewport_->installEventFilter(this);
    // Needed besides moveEvent: when the list lies deeper in the scrolled content, scrolling moves
    // its ancestor and the list gets no move event.
    if (bar_ != nullptr) connect(bar_.data(), &QScrollBar::valueChanged, this, [this](int) { Relayout(); });
}

std::pair<int, int> VirtualRowList::ViewSpan() const {
    int top = 0;
    int height = 0;
    if (viewport_ != nullptr) {
        QWidget* viewport = viewport_.data();
        // The view's top in list coordinates. Scrolled 300 into the list, with a viewport 400 high
        // and an overscan of 120, the span becomes 180 to 820.
        top = mapFrom(viewport, QPoint(0, 0)).y();
        height = viewport->height();
    } else if (QWidget* outer = window(); outer != this) {
        top = mapFrom(outer, QPoint(0, 0)).y();
        height = outer->height();
    } else {
        height = this->height();
    }
    if (!isVisible()) {
        top = std::max(top, 0);
        height = std::max(height, HiddenViewHeight);
    }
    return {top - overscan_, top + height + overscan_};
}

void VirtualRowList::Place(int row, QWidget* widget) const {
    const QRect slot = RowRect(row);
    const QMargins m = SlotMargin(row);
    widget->setGeometry(m.left(), slot.y() + m.top(), std::max(0, width() - m.left() - m.right()),
                        std::max(0, slot.height() - m.top() - m.bottom()));
}

// Rows that come in above the others are appended as the last children. As raise() moves a child
// to the end, raising all in row order sorts them; the check first avoids this when nothing is out
// of place.
void VirtualRowList::KeepChildOrder() {
    const QObjectList& children = this->children();
    qsizetype last = -1;
    bool ordered = true;
    for (const auto& entry : built_) {
        const qsizetype at = children.indexOf(entry.second);
        if (at < last) {
            ordered = false;
            break;
        }
        last = at;
    }
    if (ordered) return;
    for (const auto& entry : built_) entry.second->raise();
}

void VirtualRowList::TrimPool() {
    for (QWidget* widget : pool_) {
        widget->hide();
        // Detached at once, so that lookups of children no longer find it while its deletion is
        // pending.
        widget->setParent(nullptr);
        // Later: the press that changed the rows may have come from this widget.
        widget->deleteLater();
    }
    pool_.clear();
}

void VirtualRowList::Relayout() {
    // Building, placing and showing rows can send events that lead back here; the nested call must
    // not change built_ or the pool halfway through.
    if (laying_) return;
    laying_ = true;
    Attach();
    const auto [top, bottom] = ViewSpan();
    const int total = offsets_.back();
    // Clamped because the overscan reaches past the ends: a span of -120 to 520 over 1000 pixels
    // looks up 0 and 519.
    int first = RowAt(std::clamp(top, 0, std::max(0, total - 1)));
    int last = RowAt(std::clamp(bottom - 1, 0, std::max(0, total - 1)));
    if (bottom <= 0 || top >= total || !build_) {
        // An empty range, so that the steps below release every built row and build none.
        first = 0;
        last = -1;
    }
    // 1. Rows that left the view go to the pool.
    for (auto it = built_.begin(); it != built_.end();) {
        if (it->first < first || it->first > last) {
            it->second->hide();
            pool_.push_back(it->second);
            it = built_.erase(it);
        } else {
            ++it;
        }
    }
    // 2. Rows that came into it take a pooled widget, or a new one.
    for (int row = first; row <= last && row >= 0; ++row) {
        if (built_.count(row) != 0) continue;
        QWidget* widget = Build(row);
        Place(row, widget);
        widget->show();
        built_[row] = widget;
    }
    // 3. What the rows in view did not take goes.
    TrimPool();
    // 4. The children in the rows' order, as a stack keeps them (what lists and lookups of children see).
    KeepChildOrder();
    laying_ = false;
}

void VirtualRowList::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (event->oldSize().width() != event->size().width()) {
        // Wrapped text changes height with the width. Heights from a function aren't cached, so
        // ComputeOffsets simply asks for them again.
        if (!heightOf_) measured_.clear();
        ComputeOffsets();
        for (auto& [row, widget] : built_) Place(row, widget);
    }
    Relayout();
}

// A move shifts the list against the view even when no scroll bar is involved, as when something
// above it grows.
void VirtualRowList::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    Relayout();
}

void VirtualRowList::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Relayout();
}

bool VirtualRowList::event(QEvent* event) {
    // Taken out of its window (emptied host): it shows nothing, so it builds nothing.
    if (event->type() == QEvent::ParentChange && parentWidget() == nullptr) {
        ReleaseAll();
        // With the count at 0 the list stays empty in a new parent until rows are set again.
        count_ = 0;
        offsets_.assign(1, 0);
        Attach();
    }
    return QWidget::event(event);
}

bool VirtualRowList::eventFilter(QObject* watched, QEvent* event) {
    // A taller viewport shows more rows without any scrolling or change to the list itself.
    if (watched == viewport_ && event->type() == QEvent::Resize) Relayout();
    return QWidget::eventFilter(watched, event);
}

}  // namespace tavlin
