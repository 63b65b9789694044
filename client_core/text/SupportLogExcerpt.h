#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace tavlin {

// The tail of the log that goes with a support message, with the user's home folder, e-mail addresses
// and credentials (bearer values, access and refresh tokens, JWT-shaped strings) taken out.
class SupportLogExcerpt {
public:
    static constexpr qsizetype MaxLines = 400;
    static constexpr qsizetype MaxChars = 200'000;

    // Nothing when no line holds more than white space. Safe to call from any thread.
    static std::optional<QString> Build(const QStringList& lines, const QString& home);
};

}  // namespace tavlin
