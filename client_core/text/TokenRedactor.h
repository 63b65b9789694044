#pragma once

#include <QString>

namespace tavlin {

// Takes credentials out of texts that leave the machine: the value after "Bearer" (eight characters or more), the
// values of access_token= and refresh_token= (also as JSON members, "accessToken": "…"), and JWT-shaped strings (three
// dot-separated base64url parts, the first beginning "eyJ"). Each becomes "[token]".
class TokenRedactor {
public:
    static QString Redact(const QString& text);
};

}  // namespace tavlin
