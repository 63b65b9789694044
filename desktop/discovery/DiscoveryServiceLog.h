#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace tavlin {

// The discovery service's captured output: lines appended to a file only its owner may read (0600),
// each with the password blanked out. A write that fails loses that line only.
class DiscoveryServiceLog {
public:
    static constexpr const char* Blanked = "********";
    static constexpr qsizetype MaxLineBytes = 64 * 1024;

    // Opens (creating) the file for appending; a file over rollBytes is first moved to "<file>.1".
    // Raises InvalidOperationError when the file cannot be opened.
    DiscoveryServiceLog(const QString& path, QByteArray secret, qint64 rollBytes);

    // Splits the bytes into lines; complete lines go to the file at once.
    void Append(int stream, const QByteArray& bytes);
    // Writes what is left of an unfinished line of either stream.
    void Flush();

private:
    void WriteLine(QByteArray line);

    QFile file_;
    QByteArray secret_;
    QByteArray pending_[2];
};

}  // namespace tavlin
