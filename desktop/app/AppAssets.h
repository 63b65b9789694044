#pragma once

namespace tavlin {

// The application's own pictures, compiled into the program: for now its icon, the orb on a
// transparent square (regenerated with the golden images from the orb's painting).
inline constexpr const char* AppIconResource = ":/Assets/AppIcon.png";
// The legal notices shown under About: UTF-8 text, paragraphs separated by blank lines
// (scripts/legal-notices.sh writes it from the Debian copyright files of the linked libraries).
inline constexpr const char* LegalNoticesResource = ":/Assets/Legal/notices.txt";

// Makes the pictures readable under ":/Assets/"; needed once before the first read, because the
// resources live in a static library.
void LoadAppAssets();

}  // namespace tavlin
