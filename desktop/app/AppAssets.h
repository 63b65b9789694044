#pragma once

namespace tavlin {

// The application's own pictures, compiled into the program: for now its icon, the orb on a
// transparent square (regenerated with the golden images from the orb's painting).
inline constexpr const char* AppIconResource = ":/Assets/AppIcon.png";

// Makes the pictures readable under ":/Assets/"; needed once before the first read, because the
// resources live in a static library.
void LoadAppAssets();

}  // namespace tavlin
