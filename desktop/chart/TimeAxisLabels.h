#pragma once

#include <optional>
#include <span>
#include <vector>

#include <QString>

#include "core/time/DateTime.h"

namespace tavlin {

// The label rules of the time axis, apart from the widget: which slots get a tick and what each says.
// Texts are formatted in the current culture.
namespace TimeAxisLabels {

constexpr double LabelSpacing = 72;

struct Tick {
    int Index = 0;
    double X = 0;
    QString Text;
};

// Slots between labels so that labels stand about 72 px apart.
int LabelStep(int visibleCount, double plotWidth);
// Spacings below 23 hours label the time of day; longer ones the calendar.
bool IsIntraday(double spacingSeconds);
// The spacing of the first two visible slots, 60 s when it is not positive.
double SpacingSeconds(std::span<const DateTime> times, int startIndex);

// The label of a tick at shown time t after the previous tick's shown time, when there is one.
QString TickLabel(DateTime shown, std::optional<DateTime> previous, bool intraday, bool use12Hour);
// The text of the hovered slot's box.
QString HoverText(DateTime shown, bool intraday, bool use12Hour);

// The time as the axis shows it: local when asked, else as stored.
DateTime Shown(DateTime utc, bool useLocalTime);

// The ticks of an axis of the given width over the shared viewport (start, visible count).
std::vector<Tick> Ticks(std::span<const DateTime> times, int startIndex, int visibleCount, double width,
                        bool useLocalTime, bool use12Hour);

}  // namespace TimeAxisLabels

}  // namespace tavlin
