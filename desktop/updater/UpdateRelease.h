#pragma once

#include <QByteArray>
#include <QString>

namespace tavlin {

// One release offered by the update feed: its version, its notes and the package that installs it,
// with the SHA-256 and size that a download must match before it counts.
struct UpdateRelease {
    QString Version;
    QString Notes;        // markdown; may be empty
    QString PackageFile;  // a plain file name inside the feed
    QByteArray Sha256;    // 32 bytes
    qint64 Size = 0;
};

}  // namespace tavlin
