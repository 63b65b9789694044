/*
 * Runs four patterns in turn over one copy, each on the previous one's result. The order does no
 * harm to finished replacements: "Bearer eyJ…" first becomes "Bearer [token]", and the bracket
 * keeps the Bearer pattern from matching again. Each pattern is compiled on first use and then
 * shared.
 */
#include "client_core/text/TokenRedactor.h"

#include <QRegularExpression>

namespace tavlin {

namespace {

// ASCII classes only, so that the match is the same on every machine.
const QRegularExpression& Jwt() {
    static const QRegularExpression pattern(
        QStringLiteral("eyJ[A-Za-z0-9_\\-]{4,}\\.[A-Za-z0-9_\\-]{4,}\\.[A-Za-z0-9_\\-]*"));
    return pattern;
}

const QRegularExpression& Bearer() {
    static const QRegularExpression pattern(QStringLiteral("\\b(Bearer)\\s+[A-Za-z0-9\\-._~+/]{8,}=*"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// The value stops at white space, quotes, "&", "," or ";", so "access_token=abc&x=1" becomes
// "access_token=[token]&x=1".
const QRegularExpression& QueryToken() {
    static const QRegularExpression pattern(QStringLiteral("\\b((?:access|refresh)_token)=[^\\s&\"',;]+"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// Backslash pairs are consumed whole, so an escaped quote doesn't end the value early.
const QRegularExpression& JsonToken() {
    static const QRegularExpression pattern(
        QStringLiteral("(\"(?:access|refresh)_?token\"\\s*:\\s*\")(?:[^\"\\\\]|\\\\.)*\""),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

}  // namespace

QString TokenRedactor::Redact(const QString& text) {
    if (text.isEmpty()) return text;
    QString result = text;
    result.replace(Jwt(), QStringLiteral("[token]"));
    result.replace(Bearer(), QStringLiteral("\\1 [token]"));
    result.replace(QueryToken(), QStringLiteral("\\1=[token]"));
    result.replace(JsonToken(), QStringLiteral("\\1[token]\""));
    return result;
}

}  // namespace tavlin
