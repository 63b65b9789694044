/*
 * Words an elapsed time by its largest whole unit, testing the limits from small to large.
 */
#include "desktop/Views/MainWindow/features/shell/FormatAgo.h"

#include <cmath>

namespace tavlin {

QString FormatAgo(TimeSpan elapsed) {
    // Rounds down, so 119 seconds reads "1 min ago" and 47 hours "1 d ago".
    const auto whole = [](double value) { return QString::number(static_cast<long long>(std::floor(value))); };
    if (elapsed.TotalSeconds() < 60) return QStringLiteral("just now");
    if (elapsed.TotalMinutes() < 60) return whole(elapsed.TotalMinutes()) + QStringLiteral(" min ago");
    if (elapsed.TotalHours() < 24) return whole(elapsed.TotalHours()) + QStringLiteral(" h ago");
    return whole(elapsed.TotalDays()) + QStringLiteral(" d ago");
}

}  // namespace tavlin
