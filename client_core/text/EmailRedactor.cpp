#include "client_core/text/EmailRedactor.h"

#include <QRegularExpression>

namespace tavlin {

const QRegularExpression& EmailRedactor::Pattern() {
    // ASCII classes only: no case folding and no locale, so the match is the same on every machine.
    static const QRegularExpression pattern(QStringLiteral("[A-Za-z0-9._%+\\-]+@[A-Za-z0-9.\\-]+\\.[A-Za-z]{2,}"));
    return pattern;
}

QString EmailRedactor::Redact(const QString& text) {
    if (text.isEmpty()) {
        return text;
    }
    QString result = text;
    result.replace(Pattern(), QStringLiteral("[email]"));
    return result;
}

}  // namespace tavlin
