#pragma once

#include <optional>
#include <string>

namespace tavlin {

// The crash-report service's client key: https://PUBLICKEY@HOST[:PORT][/PATH]/PROJECT.
struct Dsn {
    std::string Text;
    std::string PublicKey;
    // Where envelopes are posted: https://HOST[:PORT][/PATH]/api/PROJECT/envelope/
    std::string IngestUrl;

    // Nothing when the text is not such an https address.
    static std::optional<Dsn> Parse(const std::string& text);
    // The value of the X-Sentry-Auth header for this key.
    std::string AuthHeader() const;
};

}  // namespace tavlin
