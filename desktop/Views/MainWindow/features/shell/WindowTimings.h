#pragma once

#include <chrono>

namespace tavlin {

// The window's own waits and delays. The defaults are the program's; tests and benchmarks shorten them.
struct WindowTimings {
    // The splash's opacity transition, and how long a hidden splash stays before it is removed.
    std::chrono::milliseconds SplashFade{260};
    std::chrono::milliseconds SplashRemoveDelay{300};
    // How often the cover after a sign-in looks whether the account shows, and how long it waits at most.
    std::chrono::milliseconds CoverPollInterval{50};
    std::chrono::milliseconds CoverLimit{8000};
    // How long the window stays still after a move, resize or state change before its placement is saved.
    std::chrono::milliseconds BoundsSaveDelay{600};
};

}  // namespace tavlin
