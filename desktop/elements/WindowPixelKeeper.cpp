#include "desktop/elements/WindowPixelKeeper.h"

#include <QApplication>
#include <QBackingStore>
#include <QEvent>
#include <QImage>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace tavlin {

namespace {

// How the platform's backing store holds the window's pixels.
enum class Pixels {
    // Not known to keep them in one image of the window between paints: the keeper does nothing.
    Unknown,
    // One image of the window's own, replaced by a new one on a resize: while it is shared, the old
    // image stays valid.
    OwnedImage,
    // One image over memory that the platform frees on a resize (shared with the display server).
    ForeignImage,
};

Pixels PlatformPixels() {
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen")) return Pixels::OwnedImage;
    if (platform == QLatin1String("xcb")) return Pixels::ForeignImage;
    return Pixels::Unknown;
}

Pixels ThePlatformPixels() {
    static const Pixels pixels = PlatformPixels();
    return pixels;
}

QImage* ImageOf(QBackingStore& store) {
    QPaintDevice* device = store.paintDevice();
    return device != nullptr && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
}

// Copies the pixels of `rects` (inside both images) from `from` into `to`, of one format.
template <typename Rects>
void CopyPixels(const QImage& from, QImage& to, const Rects& rects) {
    const QRect both = from.rect() & to.rect();
    const int bytes = to.depth() / 8;
    for (const QRect& rect : rects) {
        const QRect r = rect & both;
        if (r.isEmpty()) continue;
        const auto line = static_cast<std::size_t>(r.width()) * static_cast<std::size_t>(bytes);
        const auto offset = static_cast<std::size_t>(r.x()) * static_cast<std::size_t>(bytes);
        for (int y = r.top(); y <= r.bottom(); ++y) {
            std::memcpy(to.scanLine(y) + offset, from.constScanLine(y) + offset, line);
        }
    }
}

// What of `area` none of `painted` covers, as bands of rectangles sorted by top and then left, that
// neither overlap nor touch within a band.
std::vector<QRect> Uncovered(const QRect& area, std::vector<QRect>& painted) {
    std::vector<int> edges{area.top(), area.bottom() + 1};
    for (QRect& rect : painted) {
        rect &= area;
        if (rect.isEmpty()) continue;
        edges.push_back(rect.top());
        edges.push_back(rect.bottom() + 1);
    }
    std::erase_if(painted, [](const QRect& rect) { return rect.isEmpty(); });
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    std::sort(painted.begin(), painted.end(), [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
    std::vector<QRect> uncovered;
    std::vector<QRect> active;
    std::vector<std::pair<int, int>> spans;
    std::size_t next = 0;
    for (std::size_t band = 0; band + 1 < edges.size(); ++band) {
        const int top = edges[band];
        const int bottom = edges[band + 1];  // exclusive
        if (top < area.top() || bottom > area.bottom() + 1) continue;
        std::erase_if(active, [top](const QRect& rect) { return rect.bottom() < top; });
        while (next < painted.size() && painted[next].top() <= top) active.push_back(painted[next++]);
        spans.clear();
        for (const QRect& rect : active) spans.emplace_back(rect.left(), rect.right() + 1);
        std::sort(spans.begin(), spans.end());
        int x = area.left();
        for (const auto& [left, right] : spans) {
            if (left > x) uncovered.emplace_back(x, top, left - x, bottom - top);
            x = std::max(x, right);
        }
        if (x <= area.right()) uncovered.emplace_back(x, top, area.right() + 1 - x, bottom - top);
    }
    return uncovered;
}

}  // namespace

WindowPixelKeeper::WindowPixelKeeper(QWidget* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
}

bool WindowPixelKeeper::eventFilter(QObject* watched, QEvent* event) {
    if (noting_) {
        // The window paints: its widgets' paint events say what.
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (widget->window() == window_) NotePaint(widget, static_cast<QPaintEvent*>(event)->region());
        }
        return false;
    }
    if (watched != window_) return false;
    if (event->type() == QEvent::Resize) {
        const QSize size = static_cast<QResizeEvent*>(event)->size();
        if (ThePlatformPixels() == Pixels::OwnedImage) {
            // Carried over at the paint the resize asks for; until then the store keeps its old image,
            // so what the layout scrolls in it meanwhile stays in the pixels that are carried over.
            keptLast_ = false;
            pending_ = MayKeep(size);
        } else {
            keptLast_ = KeepNow(size);
        }
    } else if (event->type() == QEvent::UpdateRequest && pending_) {
        pending_ = false;
        return KeepAroundPaint(event);
    }
    return false;
}

bool WindowPixelKeeper::MayKeep(const QSize& size) const {
    QBackingStore* store = window_->backingStore();
    return ThePlatformPixels() != Pixels::Unknown && store != nullptr && window_->isVisible() &&
           window_->updatesEnabled() && window_->testAttribute(Qt::WA_Mapped) && !store->size().isEmpty() &&
           store->size() != size && !size.isEmpty();
}

bool WindowPixelKeeper::KeepNow(const QSize& size) {
    if (!MayKeep(size)) return false;
    QBackingStore* store = window_->backingStore();
    const QImage* current = ImageOf(*store);
    if (current == nullptr || current->isNull()) return false;
    const int oldWidth = current->width();
    const int oldHeight = current->height();
    // Copied into memory of our own, kept from one resize to the next and only ever grown, so that
    // no fresh memory is faulted in at every resize.
    if (old_.format() != current->format() || old_.width() < oldWidth || old_.height() < oldHeight) {
        old_ = QImage(std::max(old_.width(), oldWidth), std::max(old_.height(), oldHeight), current->format());
    }
    const auto oldLine = static_cast<std::size_t>(oldWidth) * static_cast<std::size_t>(current->depth() / 8);
    for (int y = 0; y < oldHeight; ++y) {
        std::memcpy(old_.scanLine(y), current->constScanLine(y), oldLine);
    }
    const QSize oldSize = store->size();
    store->resize(size);
    const QRect common = QRect(QPoint(), oldSize) & QRect(QPoint(), size);
    store->beginPaint(common);
    QImage* fresh = ImageOf(*store);
    const bool copied = fresh != nullptr && fresh->format() == old_.format();
    if (copied) CopyPixels(old_, *fresh, std::array<QRect, 1>{common});
    store->endPaint();
    if (!copied) {
        // The pixels could not be carried over: every widget paints again, as without the keeper.
        for (QWidget* widget : window_->findChildren<QWidget*>()) widget->update();
    }
    return copied;
}

bool WindowPixelKeeper::KeepAroundPaint(QEvent* update) {
    const QSize size = window_->size();
    if (!MayKeep(size)) return false;
    QBackingStore* store = window_->backingStore();
    const QImage* current = ImageOf(*store);
    // At a pixel ratio other than 1 the store's image is a view of the platform's, never its own.
    if (current == nullptr || current->isNull() || current->devicePixelRatio() != 1.0 ||
        window_->devicePixelRatio() != 1.0) {
        keptLast_ = KeepNow(size);
        return false;
    }
    old_ = *current;
    const QSize oldSize = store->size();
    store->resize(size);
    QImage* fresh = ImageOf(*store);
    if (fresh == nullptr || fresh->format() != old_.format() || fresh->constBits() == old_.constBits()) {
        // The pixels cannot be carried over: every widget paints again, as without the keeper.
        old_ = QImage();
        for (QWidget* widget : window_->findChildren<QWidget*>()) widget->update();
        return false;
    }
    // The paint itself, noting what it paints.
    painted_.clear();
    noting_ = true;
    qApp->installEventFilter(this);
    QCoreApplication::sendEvent(window_, update);
    qApp->removeEventFilter(this);
    noting_ = false;
    // The old pixels go where nothing was painted.
    const std::vector<QRect> rects = Uncovered(QRect(QPoint(), oldSize) & QRect(QPoint(), size), painted_);
    painted_.clear();
    if (!rects.empty()) {
        QRegion left;
        left.setRects(rects.data(), static_cast<int>(rects.size()));
        store->beginPaint(left);
        if (QImage* image = ImageOf(*store); image != nullptr && image->format() == old_.format()) {
            CopyPixels(old_, *image, rects);
        }
        store->endPaint();
        store->flush(left, window_->windowHandle());
    }
    // The platform's old image is let go.
    old_ = QImage();
    keptLast_ = true;
    return true;
}

void WindowPixelKeeper::NotePaint(QWidget* widget, const QRegion& region) {
    if (region.isEmpty()) return;
    const QPoint offset = widget == window_ ? QPoint() : widget->mapTo(window_, QPoint());
    for (const QRect& rect : region) painted_.push_back(rect.translated(offset));
}

}  // namespace tavlin
