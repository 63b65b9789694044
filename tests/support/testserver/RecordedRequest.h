#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <optional>

namespace tavlin::testing {

// One request as the test server received it, before any routing.
struct RecordedRequest {
    QByteArray Method;  // upper case: GET, POST, DELETE
    // The request target exactly as sent: raw path and query, percent-encoding untouched.
    QByteArray Target;
    QByteArray Path;   // the raw path, without the query
    QByteArray Query;  // the raw query without "?", empty when there is none
    QList<QPair<QByteArray, QByteArray>> Headers;
    QByteArray Body;

    // The first value of the header (names without regard to case), or nothing.
    std::optional<QByteArray> Header(const QByteArray& name) const {
        for (const auto& field : Headers) {
            if (field.first.compare(name, Qt::CaseInsensitive) == 0) {
                return field.second;
            }
        }
        return std::nullopt;
    }
    // "GET /api/tickers?x=1": the request line without the protocol.
    QByteArray Line() const { return Method + " " + Target; }
};

}  // namespace tavlin::testing
