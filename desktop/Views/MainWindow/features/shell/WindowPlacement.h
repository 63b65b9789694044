#pragma once

#include <QObject>
#include <QRect>
#include <QTimer>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "client_core/logging/Logger.h"
#include "desktop/Views/MainWindow/features/shell/WindowBoundsStore.h"
#include "desktop/records/WindowBounds.h"

namespace tavlin {

class ILocalStorageService;
class MainWindow;

// One screen as the window sees it, in the toolkit's logical coordinates.
struct ScreenArea {
    QRect Bounds;
    QRect WorkingArea;
    bool Primary = false;
};

// Where the window stands between runs: the stored placement applied before the window first shows,
// saved again once the window has been still for a moment and when it closes; and the title bar,
// which moves and maximises the window, while its lockup opens About.
class WindowPlacement : public QObject {
    Q_OBJECT

public:
    // The screens the window may stand on; the system's by default, a fixed list in tests.
    using ScreenSource = std::function<std::vector<ScreenArea>()>;
    static std::vector<ScreenArea> SystemScreens();

    // Smaller than this a stored size is not used.
    static constexpr int MinimumWidth = 400;
    static constexpr int MinimumHeight = 300;

    // How a stored record (or none) is applied over a list of screens.
    struct RestorePlan {
        enum class Where { Stored, WorkingArea, Centred };
        Where Placement = Where::Centred;
        // The stored rectangle, or the primary screen's working area; empty when centred.
        QRect Geometry;
        bool Maximize = false;
    };
    static RestorePlan PlanRestore(const std::optional<WindowBounds>& stored, const std::vector<ScreenArea>& screens);
    // True without screens; else whether the rectangle overlaps some screen's full bounds with a
    // positive area (touching an edge is not enough).
    static bool IntersectsAnyScreen(const WindowBounds& bounds, const std::vector<QRect>& screens);

    WindowPlacement(MainWindow& window, ILocalStorageService& store, Logger log,
                    std::chrono::milliseconds saveDelay = std::chrono::milliseconds(600),
                    ScreenSource screens = &WindowPlacement::SystemScreens);

    std::optional<WindowBounds> LoadWindowBounds() const;
    // Before the window first shows.
    void RestoreWindowBounds();
    // The window over the primary screen's working area; false when no screen is primary.
    bool FitToWorkingArea();
    bool IntersectsAnyScreen(const WindowBounds& bounds) const;
    // Every move, resize and state change restarts the save timer; so does setting it up.
    void SetupBoundsAutosave();
    // A normal window stores its rectangle; a maximised or full-screen one keeps the last normal
    // rectangle and marks it maximised; a minimised one (not maximised underneath) keeps what is stored.
    void SaveWindowBounds();
    void WireTitleBar();

    const QTimer* BoundsSaveTimer() const { return boundsSaveTimer_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MainWindow& window_;
    WindowBoundsStore store_;
    std::chrono::milliseconds saveDelay_;
    ScreenSource screens_;
    QTimer* boundsSaveTimer_ = nullptr;
};

}  // namespace tavlin
