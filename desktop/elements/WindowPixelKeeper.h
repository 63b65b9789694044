#pragma once

#include <QImage>
#include <QObject>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <vector>

class QWidget;

namespace tavlin {

// Keeps a top-level window's painted pixels across its resizes. Left alone, a top-level resize makes
// the window's backing store anew and so repaints every widget, though most of them neither moved nor
// changed. The keeper resizes the backing store itself, carrying the old pixels over; the widgets the
// layout moves or resizes invalidate their own areas as usual, so only those are painted again. It
// needs the window's whole area covered by opaque children (those absorb the window's own repaint that
// a resize asks for) and containers that paint nothing marked with Qt::WA_StaticContents (a resized one
// then exposes only its new area). Where the backing store is not an image of the window's pixels, or
// on a platform not known to keep its pixels, it does nothing and the window repaints as before.
//
// Where the old image stays valid beside the new one, the pixels are carried over after the window's
// next paint, and only where that paint left them: the store is resized as the paint begins (at the
// window's update request), the regions of the paint events its widgets receive are noted, and the old
// pixels are copied into the rest. Widgets that claim to paint opaquely must then paint every pixel of
// their paint event, as Qt expects of them anyway.
class WindowPixelKeeper : public QObject {
    Q_OBJECT

public:
    explicit WindowPixelKeeper(QWidget* window);

    // Whether the window's last resize kept its pixels.
    bool KeptLastResize() const { return keptLast_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Whether a resize to `size` may keep the pixels at all.
    bool MayKeep(const QSize& size) const;
    // Copies the whole old image into the store resized to `size`, at once.
    bool KeepNow(const QSize& size);
    // Resizes the store, lets the window paint (`update` is its update request) and copies the old
    // pixels into what the paint left.
    bool KeepAroundPaint(QEvent* update);
    void NotePaint(QWidget* widget, const QRegion& region);

    QWidget* window_;
    // The window's pixels before a resize.
    QImage old_;
    // A resize whose pixels are carried over at the next paint.
    bool pending_ = false;
    // While the window paints: the areas painted, in the window's coordinates.
    bool noting_ = false;
    std::vector<QRect> painted_;
    bool keptLast_ = false;
};

}  // namespace tavlin
