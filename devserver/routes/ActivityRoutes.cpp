/*
 * Answers a client's activity reports, support messages and onboarding request, and records what
 * came in. The constructor registers the routes; their handlers write counts, feature names and
 * message bodies under one mutex, and the getters return copies taken under the same mutex. The
 * handlers for reports and messages capture this object, so it must outlive their use by the
 * server.
 */
#include "devserver/routes/ActivityRoutes.h"

#include <exception>

#include "api_contracts/registry/ApiJsonContext.h"
#include "api_contracts/support/FeatureUsedRequest.h"
#include "api_contracts/support/OnboardingDefaultsDto.h"
#include "devserver/http/HttpServer.h"

namespace tavlin::devserver {

namespace {

// Limits only the stored copy of a support message; the listener gets the message read from the
// whole body.
constexpr qsizetype KeptMessageBytes = 64 * 1024;

// Borrows the bytes without copying them, so the view must not outlive the body.
std::string_view View(const QByteArray& body) { return {body.constData(), static_cast<std::size_t>(body.size())}; }

}  // namespace

ActivityRoutes::ActivityRoutes(HttpServer& server, std::vector<std::string> watchlistSymbols)
    : watchlistSymbols_(std::move(watchlistSymbols)) {
    server.Route("POST", "/api/activity/activated").Respond([this](const RecordedRequest&) {
        std::lock_guard lock(mutex_);
        ++reports_;
        return ScriptedResponse::WithStatus(204);
    });
    server.Route("POST", "/api/activity/used").Respond([this](const RecordedRequest& request) {
        // Stays empty when the body can't be read, so each report still adds one entry to
        // usedFeatures_.
        std::string feature;
        try {
            feature = ApiJsonContext::Read<FeatureUsedRequest>(View(request.Body)).Feature;
        } catch (const std::exception&) {
            // Counted all the same: the report's body is the client's business.
        }
        std::lock_guard lock(mutex_);
        ++reports_;
        usedFeatures_.push_back(std::move(feature));
        return ScriptedResponse::WithStatus(204);
    });
    server.Route("POST", "/api/support").Respond([this](const RecordedRequest& request) {
        std::function<void(const SupportMessageDto&)> listener;
        {
            std::lock_guard lock(mutex_);
            supportMessages_.push_back(request.Body.left(KeptMessageBytes));
            // Each request adds one message, so dropping the single oldest one is enough to keep
            // the limit.
            if (supportMessages_.size() > KeptMessages) supportMessages_.erase(supportMessages_.begin());
            // Copied under the lock but called after its release: the mutex is not recursive, so a
            // listener that calls SupportMessages or Reports would otherwise deadlock.
            listener = onSupportMessage_;
        }
        if (listener) {
            try {
                // The body is parsed only when somebody listens. The catch also covers standard
                // exceptions thrown by the listener itself, so the client still gets its 204.
                listener(ApiJsonContext::Read<SupportMessageDto>(View(request.Body)));
            } catch (const std::exception&) {
                // Kept above as it came; only a readable message is described.
            }
        }
        return ScriptedResponse::WithStatus(204);
    });
    OnboardingDefaultsDto defaults;
    // Taken from the member, because the constructor's parameter has already been moved from. The
    // answer is written once here and stays the same for every request.
    defaults.WatchlistSymbols = watchlistSymbols_;
    server.Route("GET", "/api/onboarding")
        .Respond(ScriptedResponse::Json(QByteArray::fromStdString(ApiJsonContext::Write(defaults))));
}

std::vector<QByteArray> ActivityRoutes::SupportMessages() const {
    std::lock_guard lock(mutex_);
    return supportMessages_;
}

int ActivityRoutes::Reports() const {
    std::lock_guard lock(mutex_);
    return reports_;
}

std::vector<std::string> ActivityRoutes::UsedFeatures() const {
    std::lock_guard lock(mutex_);
    return usedFeatures_;
}

void ActivityRoutes::OnSupportMessage(std::function<void(const SupportMessageDto&)> handler) {
    // A new handler replaces the earlier one; an empty one turns the notices off.
    std::lock_guard lock(mutex_);
    onSupportMessage_ = std::move(handler);
}

std::string ActivityRoutes::Describe(const SupportMessageDto& message) {
    std::string line = message.Category + " from " + message.Email.value_or("(no address)") + ", version " +
                       message.AppVersion.value_or("?") + ", " + message.Os.value_or("unknown system") + ": " +
                       message.Message;
    line +=
        message.AppLog ? " [log of " + std::to_string(message.AppLog->size()) + " characters, not shown]" : " [no log]";
    return line;
}

}  // namespace tavlin::devserver
