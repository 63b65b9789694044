#pragma once

#include <QString>

#include "core/time/TimeSpan.h"

namespace tavlin {

// How long ago something happened, in the window's words: "just now" under a minute (and for a time
// in the future), then whole minutes, hours or days: "5 min ago", "3 h ago", "2 d ago".
QString FormatAgo(TimeSpan elapsed);

}  // namespace tavlin
