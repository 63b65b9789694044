#include "desktop/chart/CandleRaster.h"

#include <algorithm>
#include <cmath>

namespace tavlin {

void CandleRaster::Begin(QSize devicePixels, QColor background, double scale) {
    scale_ = scale;
    if (image_.size() != devicePixels) image_ = QImage(devicePixels, QImage::Format_ARGB32_Premultiplied);
    image_.fill(qPremultiply(background.rgba()));
}

void CandleRaster::Fill(int x0, int x1, int y0, int y1, QRgb color) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, image_.width());
    y1 = std::min(y1, image_.height());
    if (x0 >= x1 || y0 >= y1) return;
    const auto stride = static_cast<std::size_t>(image_.bytesPerLine() / 4);
    auto* row = reinterpret_cast<QRgb*>(image_.bits()) + static_cast<std::size_t>(y0) * stride;
    for (int y = y0; y < y1; ++y, row += stride) std::fill(row + x0, row + x1, color);
}

}  // namespace tavlin
