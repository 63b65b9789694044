#pragma once

#include <QImage>
#include <QObject>

class QWidget;

namespace tavlin {

// Keeps a top-level window's painted pixels across its resizes. Left alone, a top-level resize makes
// the window's backing store anew and so repaints every widget, though most of them neither moved nor
// changed. The keeper resizes the backing store itself when the window's resize event arrives (its layout
// has just run, and the repaint is still to come), carrying the old pixels over; the widgets the layout
// moved or resized have invalidated their own areas as usual, so only those are painted again. It
// needs the window's whole area covered by opaque children (those absorb the window's own repaint that a resize asks
// for) and containers that paint nothing marked with Qt::WA_StaticContents (a resized one then exposes only its new
// area). Where the backing store is not an image of the window's pixels, or on a platform not known to keep its pixels,
// it does nothing and the window repaints as before.
class WindowPixelKeeper : public QObject {
    Q_OBJECT

public:
    explicit WindowPixelKeeper(QWidget* window);

    // Whether the window's last resize kept its pixels.
    bool KeptLastResize() const { return keptLast_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool Keep(const QSize& size);

    QWidget* window_;
    // The window's pixels before a resize.
    QImage old_;
    bool keptLast_ = false;
};

}  // namespace tavlin
