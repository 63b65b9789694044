#pragma once

#include <QString>

class QRegularExpression;

namespace tavlin {

// Finds e-mail addresses so that texts leaving the machine (crash reports, the support message's log
// excerpt) don't carry them.
class EmailRedactor {
public:
    // The shared, compiled-once pattern: a local part of letters, digits and . _ % + -, an at sign, a
    // domain of letters, digits, full stops and hyphens, a full stop and a top-level part of two or more
    // letters.
    static const QRegularExpression& Pattern();

    // Every address replaced by "[email]"; a null or empty text comes back unchanged.
    static QString Redact(const QString& text);
};

}  // namespace tavlin
