#pragma once

#include <QByteArray>
#include <QUrl>

#include "client_core/http/HttpHeaders.h"

namespace tavlin {

// A whole answer: the body is read completely (and unpacked when it came compressed) before the
// response leaves the primary handler.
struct HttpResponse {
    int StatusCode = 0;
    QByteArray ReasonPhrase;
    HttpHeaders Headers;
    QByteArray Body;
    // The address that answered, after any redirect that was followed.
    QUrl Url;

    bool IsSuccessStatusCode() const { return StatusCode >= 200 && StatusCode <= 299; }
    // HttpRequestError carrying the status when it is outside 200 to 299.
    void EnsureSuccessStatusCode() const;
};

}  // namespace tavlin
