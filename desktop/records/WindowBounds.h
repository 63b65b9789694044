#pragma once

#include <cstdint>
#include <string>

namespace tavlin {

// The main window's position and size as they are stored between runs: the position in screen pixels,
// the size in device-independent units, and whether the window was anything but normal when saved.
struct WindowBounds {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t W = 0;
    std::int32_t H = 0;
    bool Maximized = false;

    bool operator==(const WindowBounds&) const = default;
};

// "WindowBounds { X = 10, Y = 20, W = 800, H = 600, Maximized = False }", for logs and test failures.
std::string ToString(const WindowBounds& bounds);

}  // namespace tavlin
