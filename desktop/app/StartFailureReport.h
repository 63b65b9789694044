#pragma once

#include <QStringList>
#include <functional>
#include <optional>
#include <string>

namespace tavlin {

// How the program says that it cannot start: the same text on standard error, in the log file, and in
// a dialog when there is a screen to show one on. Without one (the offscreen and minimal platforms of
// CI and tests, or no display at all) nobody could close the dialog, so none is shown and the caller
// ends the process with its error code.
class StartFailureReport {
public:
    using Environment = std::function<std::optional<std::string>(const char* name)>;

    // Whether a dialog can be shown, from the "-platform" argument or QT_QPA_PLATFORM, and on Linux
    // the X11 and Wayland display variables.
    static bool CanShowDialog(const Environment& environment, const QStringList& arguments);

    // Standard error and the log in `logsDir`, then the dialog when it can be shown. A log that cannot
    // be written is said on standard error too.
    static void Show(int argc, char** argv, const std::string& message, const std::function<std::string()>& logsDir);
};

}  // namespace tavlin
