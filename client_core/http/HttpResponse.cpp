/*
 * Turns a status outside the success range into an error with text such as "Response status code
 * does not indicate success: 404 (Not Found).", without the brackets when there is no reason
 * phrase.
 */
#include "client_core/http/HttpResponse.h"

#include <string>

#include "client_core/http/HttpErrors.h"

namespace tavlin {

void HttpResponse::EnsureSuccessStatusCode() const {
    if (IsSuccessStatusCode()) {
        return;
    }
    std::string message = "Response status code does not indicate success: " + std::to_string(StatusCode);
    if (!ReasonPhrase.isEmpty()) {
        message += " (" + ReasonPhrase.toStdString() + ")";
    }
    message += ".";
    throw HttpRequestError(message, StatusCode);
}

}  // namespace tavlin
