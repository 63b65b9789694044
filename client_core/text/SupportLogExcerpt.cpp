/*
 * Takes the last lines, shortens the home folder to "~", redacts addresses and tokens, then trims
 * to the last MaxChars characters. Redaction precedes the size cut because half an address or
 * token might no longer match its pattern. The blank check comes last, on what would really be
 * sent.
 */
#include "client_core/text/SupportLogExcerpt.h"

#include "client_core/text/EmailRedactor.h"
#include "client_core/text/TokenRedactor.h"

namespace tavlin {

std::optional<QString> SupportLogExcerpt::Build(const QStringList& lines, const QString& home) {
    const qsizetype first = lines.size() > MaxLines ? lines.size() - MaxLines : 0;
    QString text = lines.mid(first).join(QLatin1Char('\n'));

    QString folder = home;
    // "/home/ann/" becomes "/home/ann", which also matches without a separator; "/" becomes empty
    // and is skipped.
    while (!folder.isEmpty() && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))) {
        folder.chop(1);
    }
    if (!folder.isEmpty()) {
        text.replace(folder, QStringLiteral("~"), Qt::CaseSensitive);
    }

    text = TokenRedactor::Redact(EmailRedactor::Redact(text));

    if (text.size() > MaxChars) {
        text = text.right(MaxChars);
        const qsizetype feed = text.indexOf(QLatin1Char('\n'));
        if (feed >= 0) {
            text.remove(0, feed + 1);
        } else if (!text.isEmpty() && text.front().isLowSurrogate()) {
            // The cut fell inside a character; don't send half of it.
            text.remove(0, 1);
        }
    }

    if (text.trimmed().isEmpty()) {
        return std::nullopt;
    }
    return text;
}

}  // namespace tavlin
