#pragma once

#include <QString>

namespace tavlin {

// The application's icon from an image resource: the icon of every window and, on macOS, of the Dock
// (Qt hands the application icon to the Dock there). A resource that cannot be read changes nothing;
// nothing is thrown or logged.
class MacDockIcon {
public:
    // Answers whether the icon was set.
    static bool SetDockIcon(const QString& resource);
};

}  // namespace tavlin
