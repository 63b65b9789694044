#include "desktop/elements/WindowPixelKeeper.h"

#include <QBackingStore>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QResizeEvent>
#include <QWidget>
#include <algorithm>
#include <cstring>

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

QImage* ImageOf(QBackingStore& store) {
    QPaintDevice* device = store.paintDevice();
    return device != nullptr && device->devType() == QInternal::Image ? static_cast<QImage*>(device) : nullptr;
}

}  // namespace

WindowPixelKeeper::WindowPixelKeeper(QWidget* window) : QObject(window), window_(window) {
    window->installEventFilter(this);
}

bool WindowPixelKeeper::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Resize) {
        keptLast_ = Keep(static_cast<QResizeEvent*>(event)->size());
    }
    return false;
}

bool WindowPixelKeeper::Keep(const QSize& size) {
    static const Pixels pixels = PlatformPixels();
    QBackingStore* store = window_->backingStore();
    if (pixels == Pixels::Unknown || store == nullptr || !window_->isVisible() || !window_->updatesEnabled() ||
        !window_->testAttribute(Qt::WA_Mapped) || store->size().isEmpty() || store->size() == size || size.isEmpty()) {
        return false;
    }
    const QImage* current = ImageOf(*store);
    if (current == nullptr || current->isNull()) return false;
    const int oldWidth = current->width();
    const int oldHeight = current->height();
    // At a pixel ratio other than 1 the store's image is a view of the platform's, never its own.
    const bool shared =
        pixels == Pixels::OwnedImage && current->devicePixelRatio() == 1.0 && window_->devicePixelRatio() == 1.0;
    if (shared) {
        old_ = *current;
    } else {
        // Copied into memory of our own, kept from one resize to the next and only ever grown, so that
        // no fresh memory is faulted in at every resize.
        if (old_.format() != current->format() || old_.width() < oldWidth || old_.height() < oldHeight) {
            old_ = QImage(std::max(old_.width(), oldWidth), std::max(old_.height(), oldHeight), current->format());
        }
        const auto oldLine = static_cast<std::size_t>(oldWidth) * static_cast<std::size_t>(current->depth() / 8);
        for (int y = 0; y < oldHeight; ++y) {
            std::memcpy(old_.scanLine(y), current->constScanLine(y), oldLine);
        }
    }
    const QSize oldSize = store->size();
    store->resize(size);
    store->beginPaint(QRect(QPoint(), oldSize) & QRect(QPoint(), size));
    QImage* fresh = ImageOf(*store);
    const bool copied = fresh != nullptr && fresh->format() == old_.format();
    if (copied) {
        const int rows = std::min(oldHeight, fresh->height());
        const auto line =
            static_cast<std::size_t>(std::min(oldWidth, fresh->width())) * static_cast<std::size_t>(fresh->depth() / 8);
        for (int y = 0; y < rows; ++y) {
            std::memcpy(fresh->scanLine(y), old_.constScanLine(y), line);
        }
    }
    store->endPaint();
    if (shared) {
        // The platform's old image is let go.
        old_ = QImage();
    }
    if (!copied) {
        // The pixels could not be carried over: every widget paints again, as without the keeper.
        for (QWidget* widget : window_->findChildren<QWidget*>()) widget->update();
    }
    return copied;
}

}  // namespace tavlin
