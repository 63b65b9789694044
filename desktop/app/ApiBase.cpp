#include "desktop/app/ApiBase.h"

#include <QUrl>
#include <cstdlib>

#ifndef TAVLIN_DEFAULT_API_BASE
#define TAVLIN_DEFAULT_API_BASE "https://api.tavlin.app"
#endif

namespace tavlin {

std::string ApiBase::BuiltIn() { return TAVLIN_DEFAULT_API_BASE; }

std::string ApiBase::Resolve(const std::optional<std::string>& environmentValue) {
    return environmentValue ? *environmentValue : BuiltIn();
}

std::string ApiBase::FromEnvironment() {
    const char* value = std::getenv("TAVLIN_API");
    return Resolve(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
}

bool ApiBase::IsUsable(const std::string& base) {
    const QUrl url(QString::fromStdString(base), QUrl::StrictMode);
    return url.isValid() && (url.scheme() == "http" || url.scheme() == "https") && !url.host().isEmpty();
}

std::string ApiBase::UnusableMessage(const std::string& base) {
    return "Tavlin can't start: TAVLIN_API is \"" + base +
           "\", which is not an http or https address. Set it to the server's address (for example "
           "http://127.0.0.1:5001) or unset it to use the Tavlin server.";
}

}  // namespace tavlin
