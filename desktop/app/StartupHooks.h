#pragma once

#include <functional>

class QWidget;

namespace tavlin {

// The start-up steps that belong to other parts of the shell, called by Program and App in their
// fixed order. A hook left empty does nothing; each names the component that fills it in.
struct StartupHooks {
    // Step 1, before anything else: the updater's start-up hook (AppUpdater::RunStartupHook).
    std::function<void()> RunUpdaterStartupHook;
    // Step 2: crash reporting, which also builds the composition root (CrashReporting::Install).
    std::function<void()> InstallCrashReporting;
    // Step 3: the test crash of TAVLIN_CRASH_TEST (CrashReporting).
    std::function<void()> ScheduleTestCrashIfRequested;
    // Step 7: every tooltip's placement (TooltipPlacement::Install).
    std::function<void()> InstallTooltipPlacement;
    // Step 9: the application icon (MacDockIcon on macOS, the window icon elsewhere).
    std::function<void(QWidget* mainWindow)> SetDockIcon;
    // Step 10: detaching leftover install volumes in the background (InstallDiskEjector).
    std::function<void()> EjectInBackground;
};

}  // namespace tavlin
