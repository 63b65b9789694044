#pragma once

#include <QString>

namespace tavlin {

// One display line of release notes: a paragraph, or a list item when Bullet is set.
struct ReleaseNotesLine {
    QString Text;
    bool Bullet = false;

    friend bool operator==(const ReleaseNotesLine&, const ReleaseNotesLine&) = default;
};

}  // namespace tavlin
