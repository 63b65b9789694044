#pragma once

#include <functional>
#include <memory>

#include "desktop/app/StartupHooks.h"

class QWidget;

namespace tavlin {

// The process entry: the start-up order of the whole program.
class Program {
public:
    // Runs the program and returns its exit code; the window factory makes the main window.
    static int Main(int argc, char** argv, const StartupHooks& hooks,
                    const std::function<std::unique_ptr<QWidget>()>& makeMainWindow);
};

}  // namespace tavlin
