#pragma once

#include <QByteArray>
#include <QString>

namespace tavlin {

// One release offered by the update feed: its version, its notes and the package that installs it,
// with the SHA-256 and size that a download must match before it counts. The fields are read from
// Descriptor, the release file's exact bytes, which Signature (the text of its signature file) signs.
struct UpdateRelease {
    QString Version;
    QString Notes;        // markdown; may be empty
    QString PackageFile;  // a plain file name inside the feed
    QByteArray Sha256;    // 32 bytes
    qint64 Size = 0;
    QByteArray Descriptor;
    QByteArray Signature;
};

}  // namespace tavlin
