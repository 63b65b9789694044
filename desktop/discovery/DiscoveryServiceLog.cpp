#include "desktop/discovery/DiscoveryServiceLog.h"

#include <QFileInfo>
#include <algorithm>
#include <utility>

#include "core/errors/Errors.h"

namespace tavlin {

DiscoveryServiceLog::DiscoveryServiceLog(const QString& path, QByteArray secret, qint64 rollBytes)
    : file_(path), secret_(std::move(secret)) {
    const QFileInfo info(path);
    if (info.exists() && info.size() > rollBytes) {
        QFile::remove(path + ".1");
        QFile::rename(path, path + ".1");
    }
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append, ownerOnly)) {
        throw InvalidOperationError("the log file " + path.toStdString() + " could not be opened (" +
                                    file_.errorString().toStdString() + ")");
    }
    // A file from an older run may have been made with wider rights.
    file_.setPermissions(ownerOnly);
}

void DiscoveryServiceLog::Append(int stream, const QByteArray& bytes) {
    QByteArray& pending = pending_[stream == 0 ? 0 : 1];
    pending += bytes;
    qsizetype end;
    while ((end = pending.indexOf('\n')) >= 0) {
        QByteArray line = pending.left(end);
        pending.remove(0, end + 1);
        if (line.endsWith('\r')) line.chop(1);
        WriteLine(std::move(line));
    }
    if (pending.size() > MaxLineBytes) {
        // A line without end is written in pieces. Blanked first, so that only a password begun in the
        // last bytes (which stay behind) could still be completed by the bytes to come.
        if (!secret_.isEmpty()) pending.replace(secret_, Blanked);
        const qsizetype keep = std::max<qsizetype>(secret_.size() - 1, 0);
        QByteArray piece = pending.left(pending.size() - keep);
        pending.remove(0, piece.size());
        piece.append('\n');
        file_.write(piece);
        file_.flush();
    }
}

void DiscoveryServiceLog::Flush() {
    for (QByteArray& pending : pending_) {
        if (!pending.isEmpty()) WriteLine(std::exchange(pending, QByteArray()));
    }
}

void DiscoveryServiceLog::WriteLine(QByteArray line) {
    if (!secret_.isEmpty()) line.replace(secret_, Blanked);
    line.append('\n');
    file_.write(line);
    file_.flush();
}

}  // namespace tavlin
