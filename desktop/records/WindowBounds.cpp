/*
 * Turns a WindowBounds value into one line of text for people to read; the stored JSON form comes
 * from DesktopJsonContext instead.
 */
#include "desktop/records/WindowBounds.h"

#include "core/records/RecordTextBuilder.h"

namespace tavlin {

std::string ToString(const WindowBounds& bounds) {
    return RecordTextBuilder("WindowBounds")
        .AddText("X", std::to_string(bounds.X))
        .AddText("Y", std::to_string(bounds.Y))
        .AddText("W", std::to_string(bounds.W))
        .AddText("H", std::to_string(bounds.H))
        .Add("Maximized", bounds.Maximized)
        .Str();
}

}  // namespace tavlin
