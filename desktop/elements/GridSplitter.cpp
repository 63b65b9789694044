/*
 * Splitter whose handles paint a theme colour and can be held hidden against the splitter's own
 * wishes. SplitterRegion makes the handles through createHandle as regions are added, and
 * AddRegion then names or disables the one before the new region.
 */
#include "desktop/elements/GridSplitter.h"

#include <QPainter>

namespace tavlin {

GridSplitter::GridSplitter(Qt::Orientation orientation, QSplitter* parent) : QSplitterHandle(orientation, parent) {
    setCursor(orientation == Qt::Horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor);
}

void GridSplitter::SetBackground(ColorRef colour) {
    background_ = std::move(colour);
    update();
}

void GridSplitter::KeepHidden(bool hidden) {
    keptHidden_ = hidden;
    // The splitter's last request is remembered in wanted_, so lifting the hold shows the handle
    // only if the splitter wants it shown.
    QSplitterHandle::setVisible(wanted_ && !keptHidden_);
}

void GridSplitter::setVisible(bool visible) {
    wanted_ = visible;
    QSplitterHandle::setVisible(visible && !keptHidden_);
}

void GridSplitter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), background_.Resolve());
}

SplitterRegion::SplitterRegion(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent) {
    setChildrenCollapsible(false);
    setHandleWidth(5);
    // It paints nothing (its handles are widgets of their own): a resize exposes only its new area.
    setAttribute(Qt::WA_StaticContents);
}

QSplitterHandle* SplitterRegion::createHandle() { return new GridSplitter(orientation(), this); }

void SplitterRegion::AddRegion(QWidget* region, const QString& handleName, int stretch) {
    addWidget(region);
    const int index = count() - 1;
    setStretchFactor(index, stretch);
    // QSplitter keeps a handle for the first region too but never shows it, so there is nothing to
    // set up.
    if (index == 0) {
        return;
    }
    auto* handle = HandleBefore(index);
    if (handleName.isEmpty()) {
        handle->setEnabled(false);
        handle->setFixedSize(0, 0);
    } else {
        handle->setObjectName(handleName);
    }
}

// The cast holds because createHandle makes nothing but GridSplitters.
GridSplitter* SplitterRegion::HandleBefore(int index) const { return static_cast<GridSplitter*>(handle(index)); }

}  // namespace tavlin
