/*
 * Decides whether popups can have translucent pixels, and cuts a popup to its outline where they
 * cannot. A set override decides first; otherwise the platform does, and under xcb the X server is
 * asked on each call. Shape builds its mask for the popup's current size, so it has to run again
 * after a resize.
 */
#include "desktop/elements/PopupTranslucency.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QPainter>
#include <QPen>
#include <QRegion>
#include <QWidget>

#if defined(TAVLIN_HAVE_XCB)
#include <xcb/xcb.h>

#include <cstdlib>
#include <string>
#endif

namespace tavlin {

namespace {

// Empty means that the platform is asked, so a test has to put it back to empty when done.
std::optional<bool>& Override() {
    static std::optional<bool> value;
    return value;
}

#if defined(TAVLIN_HAVE_XCB)
// A compositing manager owns the selection _NET_WM_CM_Sn of the screen it composites.
bool X11Composited() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) return false;
    const int screens = xcb_setup_roots_length(xcb_get_setup(connection));
    for (int screen = 0; screen < screens; ++screen) {
        const std::string name = "_NET_WM_CM_S" + std::to_string(screen);
        // The 1 asks for an existing atom only: a name that nobody has registered gives
        // XCB_ATOM_NONE instead of being created. Replies belong to the caller, so the id is
        // copied out before the reply is freed.
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.c_str()), nullptr);
        if (atom == nullptr) continue;
        const xcb_atom_t id = atom->atom;
        std::free(atom);
        if (id == XCB_ATOM_NONE) continue;
        xcb_get_selection_owner_reply_t* owner =
            xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, id), nullptr);
        if (owner == nullptr) continue;
        const bool owned = owner->owner != XCB_WINDOW_NONE;
        std::free(owner);
        if (owned) return true;
    }
    return false;
}
#endif

}  // namespace

bool PopupTranslucency::Available() {
    if (Override()) return *Override();
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
#if defined(TAVLIN_HAVE_XCB)
        return X11Composited();
#else
        return false;
#endif
    }
    // Wayland, Windows and macOS always composite; so does the offscreen platform's backing store.
    return true;
}

void PopupTranslucency::OverrideForTesting(std::optional<bool> available) { Override() = available; }

void PopupTranslucency::Shape(QWidget& popup, const QPainterPath& outline, double penWidth) {
    if (Available()) {
        // Removes a mask left from a call made while nothing was compositing.
        popup.clearMask();
        return;
    }
    // Drawn without anti-aliasing: every pixel whose centre the fill or the pen covers belongs to it.
    QBitmap bits(popup.size());
    bits.fill(Qt::color0);
    {
        QPainter painter(&bits);
        painter.setBrush(Qt::color1);
        // The pen straddles the outline, so a width of 2 widens the mask by 1 pixel. Zero needs
        // NoPen, since Qt draws a pen of width 0 as a one-pixel line.
        painter.setPen(penWidth > 0 ? QPen(Qt::color1, penWidth) : QPen(Qt::NoPen));
        painter.drawPath(outline);
    }
    const QRegion region(bits);
    popup.setMask(region);
}

}  // namespace tavlin
