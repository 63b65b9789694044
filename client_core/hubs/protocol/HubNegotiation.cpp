/*
 * Interprets a hub's negotiate answer and derives the addresses used around it. Read yields either
 * a redirect or a connection token with WebSockets on offer, and throws HubTransportError for the
 * rest. NegotiateUrl gives the address to ask, WebSocketUrl the one to open with the token, and
 * IsSameOrigin tells whether a redirect stays on the configured origin; Read itself doesn't make
 * that check.
 */
#include "client_core/hubs/protocol/HubNegotiation.h"

#include <QUrlQuery>
#include <nlohmann/json.hpp>

#include "client_core/hubs/protocol/HubErrors.h"
#include "core/json/Json.h"

namespace tavlin {

namespace {

// A member that must be text when it is there; null counts as absent.
std::optional<std::string> Text(const json::Json& object, std::string_view name) {
    const auto found = object.find(name);
    if (found == object.end() || found->is_null()) return std::nullopt;
    if (!found->is_string()) {
        throw HubTransportError("The hub's negotiate answer has a member \"" + std::string(name) +
                                "\" that isn't text.");
    }
    return found->get<std::string>();
}

int DefaultPort(const QString& scheme) {
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "http" || scheme == "ws") return 80;
    // Matches what QUrl::port() returns when no port is given, so an unknown scheme gets no
    // made-up port.
    return -1;
}

}  // namespace

HubNegotiation HubNegotiation::Read(std::string_view body) {
    if (body.find('\0') != std::string_view::npos) throw HubTransportError("The hub's negotiate answer isn't text.");
    json::Json answer;
    try {
        answer = json::Parse(body);
    } catch (const TavlinError&) {
        throw HubTransportError("The hub's negotiate answer isn't JSON.");
    }
    if (!answer.is_object()) throw HubTransportError("The hub's negotiate answer isn't a JSON object.");
    // Comes first, so a refusal wins over other members; even an empty error text counts as one.
    if (auto error = Text(answer, "error")) throw HubTransportError("The hub refused the connection: " + *error);

    HubNegotiation negotiation;
    negotiation.RedirectUrl = Text(answer, "url");
    negotiation.AccessToken = Text(answer, "accessToken");
    // A redirect ends the reading here: it needs no connection id or transports, and those fields
    // keep their defaults.
    if (negotiation.RedirectUrl) return negotiation;

    negotiation.ConnectionId = Text(answer, "connectionId").value_or("");
    // The id stands in when the token is absent or null. A token that is present but empty is not
    // replaced and fails the next check.
    negotiation.ConnectionToken = Text(answer, "connectionToken").value_or(negotiation.ConnectionId);
    if (negotiation.ConnectionToken.empty())
        throw HubTransportError("The hub's negotiate answer has no connection id.");
    if (const auto transports = answer.find("availableTransports");
        transports != answer.end() && transports->is_array()) {
        for (const auto& transport : *transports) {
            if (!transport.is_object()) {
                throw HubTransportError("The hub's negotiate answer lists a transport that isn't an object.");
            }
            // The match is exact, and other transports are passed over. A missing list leaves the
            // flag false and fails below.
            if (Text(transport, "transport") == std::optional<std::string>("WebSockets")) {
                negotiation.OffersWebSockets = true;
            }
        }
    }
    if (!negotiation.OffersWebSockets) throw HubTransportError("The hub doesn't offer WebSockets.");
    return negotiation;
}

QUrl HubNegotiation::NegotiateUrl(const QUrl& hubUrl) {
    QUrl url = hubUrl;
    // Trailing slashes go first, so /hub and /hub/ both become /hub/negotiate.
    QString path = url.path();
    while (path.endsWith('/')) path.chop(1);
    url.setPath(path + "/negotiate");
    QUrlQuery query(hubUrl);
    query.addQueryItem("negotiateVersion", "1");
    url.setQuery(query);
    return url;
}

QUrl HubNegotiation::WebSocketUrl(const QUrl& hubUrl, const std::string& connectionToken) {
    QUrl url = hubUrl;
    // Any scheme other than https becomes ws, so the hub address is expected to be http or https.
    url.setScheme(hubUrl.scheme() == "https" ? "wss" : "ws");
    QUrlQuery query(hubUrl);
    // Drops an id from the configured query so that the server sees just the token's. A token
    // a+b&c is then added as a%2Bb%26c.
    query.removeAllQueryItems("id");
    // A token may hold "+" or "&", which must reach the server unchanged.
    query.addQueryItem("id", QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(connectionToken))));
    url.setQuery(query);
    return url;
}

bool HubNegotiation::IsSameOrigin(const QUrl& configured, const QUrl& redirect) {
    if (!redirect.isValid() || redirect.isRelative()) return false;
    return configured.scheme() == redirect.scheme() &&
           configured.host().compare(redirect.host(), Qt::CaseInsensitive) == 0 &&
           configured.port(DefaultPort(configured.scheme())) == redirect.port(DefaultPort(redirect.scheme()));
}

}  // namespace tavlin
