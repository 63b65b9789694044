#pragma once

#include <QByteArray>

namespace tavlin {

// Whether bytes are an image file the icon control can show (PNG, JPEG, GIF, WebP, BMP, ICO, AVIF or
// SVG), judged by their signature: a server error page or an empty body is not.
bool LooksLikeImage(const QByteArray& bytes);

}  // namespace tavlin
