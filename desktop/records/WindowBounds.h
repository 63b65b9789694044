#pragma once

#include <cstdint>

namespace tavlin {

// The main window's position and size as they are stored between runs.
struct WindowBounds {
    std::int32_t X = 0;
    std::int32_t Y = 0;
    std::int32_t W = 0;
    std::int32_t H = 0;
    bool Maximized = false;

    bool operator==(const WindowBounds&) const = default;
};

}  // namespace tavlin
