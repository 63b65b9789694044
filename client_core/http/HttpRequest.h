#pragma once

#include <QByteArray>
#include <QUrl>
#include <optional>
#include <utility>

#include "client_core/http/HttpHeaders.h"

namespace tavlin {

// One request as it travels down the handler chain. A plain value (Qt's byte arrays share their data),
// so a handler can keep it and send a copy again, as the authorisation stage does after a refresh.
struct HttpRequest {
    // An answer whose body grows past this is aborted: none of the server's answers comes near it.
    static constexpr qint64 DefaultMaxResponseBytes = qint64(64) << 20;

    QByteArray Method = "GET";
    // Relative to the client's base address, or absolute; already percent-encoded where it must be.
    QUrl Url;
    HttpHeaders Headers;
    // Nothing sends no body; the body's type travels as the Content-Type header.
    std::optional<QByteArray> Body;
    // The largest answer body taken, after decompression; a longer one fails as a broken transfer.
    qint64 MaxResponseBytes = DefaultMaxResponseBytes;

    // A request of the method to the address given in its encoded form ("/api/tickers?ids=3,1,2").
    static HttpRequest Make(QByteArray method, const QByteArray& encodedUrl) {
        HttpRequest request;
        request.Method = std::move(method);
        request.Url = QUrl::fromEncoded(encodedUrl, QUrl::StrictMode);
        return request;
    }
};

}  // namespace tavlin
