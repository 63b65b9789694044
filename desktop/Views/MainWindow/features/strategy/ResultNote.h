#pragma once

#include <QString>

namespace tavlin {

// One remark about a backtest's figures, shown in the results' notes flyout; a warning tints the notes
// button amber.
struct ResultNote {
    QString Title;
    QString Detail;
    bool Warning = false;

    bool operator==(const ResultNote&) const = default;

    // The three members in order, the flag as "True" or "False".
    QString ToString() const {
        return QStringLiteral("ResultNote { Title = %1, Detail = %2, Warning = %3 }")
            .arg(Title, Detail, Warning ? QStringLiteral("True") : QStringLiteral("False"));
    }
};

}  // namespace tavlin
