#include "desktop/Views/MainWindow/features/shell/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <algorithm>

#include "desktop/Views/MainWindow/MainWindow.h"
#include "desktop/Views/MainWindow/WindowChrome.h"

namespace tavlin {

std::vector<ScreenArea> WindowPlacement::SystemScreens() {
    std::vector<ScreenArea> screens;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        screens.push_back({screen->geometry(), screen->availableGeometry(), screen == primary});
    }
    return screens;
}

bool WindowPlacement::IntersectsAnyScreen(const WindowBounds& b, const std::vector<QRect>& screens) {
    if (screens.empty()) return true;
    // In 64 bits: a stored record may hold anything, and its right edge must not wrap around.
    const auto x = static_cast<std::int64_t>(b.X);
    const auto y = static_cast<std::int64_t>(b.Y);
    return std::any_of(screens.begin(), screens.end(), [&](const QRect& s) {
        return std::int64_t{s.x()} + s.width() > x && x + b.W > s.x() && std::int64_t{s.y()} + s.height() > y &&
               y + b.H > s.y();
    });
}

WindowPlacement::RestorePlan WindowPlacement::PlanRestore(const std::optional<WindowBounds>& stored,
                                                          const std::vector<ScreenArea>& screens) {
    std::vector<QRect> bounds;
    for (const ScreenArea& screen : screens) bounds.push_back(screen.Bounds);
    RestorePlan plan;
    plan.Maximize = stored && stored->Maximized;
    if (stored && stored->W >= MinimumWidth && stored->H >= MinimumHeight && IntersectsAnyScreen(*stored, bounds)) {
        plan.Placement = RestorePlan::Where::Stored;
        plan.Geometry = QRect(stored->X, stored->Y, stored->W, stored->H);
        return plan;
    }
    const auto primary = std::find_if(screens.begin(), screens.end(), [](const ScreenArea& s) { return s.Primary; });
    if (primary != screens.end()) {
        // Working areas are logical coordinates already: the window's size is in the same units.
        plan.Placement = RestorePlan::Where::WorkingArea;
        plan.Geometry = primary->WorkingArea;
    }
    return plan;
}

WindowPlacement::WindowPlacement(MainWindow& window, ILocalStorageService& store, Logger log,
                                 std::chrono::milliseconds saveDelay, ScreenSource screens)
    : QObject(&window),
      window_(window),
      store_(store, std::move(log)),
      saveDelay_(saveDelay),
      screens_(std::move(screens)) {}

std::optional<WindowBounds> WindowPlacement::LoadWindowBounds() const { return store_.Load(); }

bool WindowPlacement::IntersectsAnyScreen(const WindowBounds& bounds) const {
    std::vector<QRect> rects;
    for (const ScreenArea& screen : screens_()) rects.push_back(screen.Bounds);
    return IntersectsAnyScreen(bounds, rects);
}

void WindowPlacement::RestoreWindowBounds() {
    const RestorePlan plan = PlanRestore(LoadWindowBounds(), screens_());
    switch (plan.Placement) {
        case RestorePlan::Where::Stored:
            window_.resize(plan.Geometry.size());
            window_.move(plan.Geometry.topLeft());
            break;
        case RestorePlan::Where::WorkingArea: FitToWorkingArea(); break;
        case RestorePlan::Where::Centred: {
            // No primary screen: the window keeps its size, centred on the first screen when one is known.
            const std::vector<ScreenArea> screens = screens_();
            if (!screens.empty()) {
                QRect frame(QPoint(), window_.size());
                frame.moveCenter(screens.front().WorkingArea.center());
                window_.move(frame.topLeft());
            }
            break;
        }
    }
    if (plan.Maximize) window_.setWindowState(window_.windowState() | Qt::WindowMaximized);
}

bool WindowPlacement::FitToWorkingArea() {
    const std::vector<ScreenArea> screens = screens_();
    const auto primary = std::find_if(screens.begin(), screens.end(), [](const ScreenArea& s) { return s.Primary; });
    if (primary == screens.end()) return false;
    window_.resize(primary->WorkingArea.size());
    window_.move(primary->WorkingArea.topLeft());
    return true;
}

void WindowPlacement::SetupBoundsAutosave() {
    boundsSaveTimer_ = new QTimer(this);
    boundsSaveTimer_->setSingleShot(true);
    boundsSaveTimer_->setInterval(saveDelay_);
    connect(boundsSaveTimer_, &QTimer::timeout, this, [this] {
        boundsSaveTimer_->stop();
        SaveWindowBounds();
    });
    window_.installEventFilter(this);
    // The first observation of size and state counts as a change: the placement is saved once after start-up.
    boundsSaveTimer_->start();
}

void WindowPlacement::SaveWindowBounds() {
    const Qt::WindowStates state = window_.windowState();
    if (state.testAnyFlags(Qt::WindowMaximized | Qt::WindowFullScreen)) {
        WindowBounds kept = LoadWindowBounds().value_or(WindowBounds{});
        if (kept.Maximized) return;
        kept.Maximized = true;
        store_.Save(kept);
        return;
    }
    // Minimised from a normal window: what is stored is the last normal placement, flag and all.
    if (state.testFlag(Qt::WindowMinimized)) return;
    const QPoint at = window_.pos();
    store_.Save(WindowBounds{at.x(), at.y(), window_.width(), window_.height(), false});
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_) {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Move || type == QEvent::Resize || type == QEvent::WindowStateChange) &&
            boundsSaveTimer_ != nullptr) {
            boundsSaveTimer_->start();
        }
        return false;
    }
    if (watched == window_.TitleLockup) {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick) return false;
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
        // Handled here, so the title bar starts no drag and the window stays where it is.
        if (type == QEvent::MouseButtonPress) window_.ShowAbout();
        return true;
    }
    return false;
}

void WindowPlacement::WireTitleBar() {
    // The bar's drag (the system's move) and double click (maximise or restore) are the frame's.
    new WindowChrome(&window_, window_.TitleBar);
    // While the front door shows, the lockup lets presses through to the bar, which drags.
    window_.TitleLockup->installEventFilter(this);
}

}  // namespace tavlin
