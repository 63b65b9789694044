#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <optional>

namespace tavlin::devserver {

// One request as the server received it, before any routing.
struct RecordedRequest {
    QByteArray Method;  // upper case: GET, POST, DELETE
    // The request target exactly as sent: raw path and query, percent-encoding untouched.
    QByteArray Target;
    QByteArray Path;   // the raw path, without the query
    QByteArray Query;  // the raw query without "?", empty when there is none
    QList<QPair<QByteArray, QByteArray>> Headers;
    QByteArray Body;
    // The length of the body as it came; larger than Body.size() when a request log cut it.
    qsizetype BodySize = 0;

    // The first value of the header (names without regard to case), or nothing.
    std::optional<QByteArray> Header(const QByteArray& name) const {
        for (const auto& field : Headers) {
            if (field.first.compare(name, Qt::CaseInsensitive) == 0) {
                return field.second;
            }
        }
        return std::nullopt;
    }
    // The bearer token of the Authorization header; on a hub path also the "access_token" query
    // parameter, where clients that cannot set headers on a WebSocket put it.
    std::optional<QByteArray> BearerToken() const {
        if (const auto header = Header("Authorization"); header && header->startsWith("Bearer ")) {
            return header->mid(7);
        }
        if (!Path.startsWith("/hubs/")) return std::nullopt;
        for (const QByteArray& item : Query.split('&')) {
            if (item.startsWith("access_token=")) {
                return QByteArray::fromPercentEncoding(item.mid(13).replace('+', ' '));
            }
        }
        return std::nullopt;
    }
    // "GET /api/tickers?x=1": the request line without the protocol.
    QByteArray Line() const { return Method + " " + Target; }
};

}  // namespace tavlin::devserver
