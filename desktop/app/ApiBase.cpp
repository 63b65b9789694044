/*
 * Chooses the server address for a run and judges whether it may be used. FromEnvironment reads
 * the variable and hands it to Resolve, which falls back to the built-in address when there is no
 * value. Choosing doesn't check anything, so a caller has to pass the result to IsUsable.
 * UnusableMessage parses the text in the same way, which keeps its two explanations in step with
 * that check.
 */
#include "desktop/app/ApiBase.h"

#include <QHostAddress>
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

namespace {

QUrl Parsed(const std::string& base) { return QUrl(QString::fromStdString(base), QUrl::StrictMode); }

bool IsAddress(const QUrl& url) {
    return url.isValid() && (url.scheme() == "http" || url.scheme() == "https") && !url.host().isEmpty();
}

}  // namespace

bool ApiBase::IsLoopbackHost(const QString& host) {
    // Read as written: a name other than localhost is never looked up, so nothing leaves the machine
    // to decide.
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    // A host name gives a null address here and so counts as another computer.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool ApiBase::IsUsable(const std::string& base) {
    const QUrl url = Parsed(base);
    return IsAddress(url) && (url.scheme() == "https" || IsLoopbackHost(url.host()));
}

// Expects a base that IsUsable has refused: an https address with a host would be described as
// plain http.
std::string ApiBase::UnusableMessage(const std::string& base) {
    if (IsAddress(Parsed(base))) {
        return "Tavlin can't start: TAVLIN_API is \"" + base +
               "\", a plain http address of another computer, over which passwords and tokens would travel "
               "unencrypted. Use its https address, keep http for this computer (localhost or 127.0.0.1), or "
               "unset TAVLIN_API to use the Tavlin server.";
    }
    return "Tavlin can't start: TAVLIN_API is \"" + base +
           "\", which is not an http or https address. Set it to the server's address (for example "
           "http://127.0.0.1:5001) or unset it to use the Tavlin server.";
}

}  // namespace tavlin
