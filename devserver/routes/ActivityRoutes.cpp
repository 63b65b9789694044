#include "devserver/routes/ActivityRoutes.h"

#include "devserver/http/HttpServer.h"

namespace tavlin::devserver {

namespace {

constexpr qsizetype KeptMessageBytes = 64 * 1024;

}  // namespace

ActivityRoutes::ActivityRoutes(HttpServer& server) {
    const auto report = [this](const RecordedRequest&) {
        std::lock_guard lock(mutex_);
        ++reports_;
        return ScriptedResponse::WithStatus(204);
    };
    server.Route("POST", "/api/activity/activated").Respond(report);
    server.Route("POST", "/api/activity/used").Respond(report);
    server.Route("POST", "/api/support").Respond([this](const RecordedRequest& request) {
        std::lock_guard lock(mutex_);
        supportMessages_.push_back(request.Body.left(KeptMessageBytes));
        if (supportMessages_.size() > KeptMessages) supportMessages_.erase(supportMessages_.begin());
        return ScriptedResponse::WithStatus(204);
    });
    server.Route("GET", "/api/onboarding")
        .Respond(ScriptedResponse::Json(R"({"watchlistSymbols":["BTCUSDT","ETHUSDT","SOLUSDT"]})"));
}

std::vector<QByteArray> ActivityRoutes::SupportMessages() const {
    std::lock_guard lock(mutex_);
    return supportMessages_;
}

int ActivityRoutes::Reports() const {
    std::lock_guard lock(mutex_);
    return reports_;
}

}  // namespace tavlin::devserver
