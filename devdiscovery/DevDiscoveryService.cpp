/*
 * Puts the discovery service together: one local HTTP server, the run service that adds its routes
 * to it, and the worker that uses both. This class adds the health and shutdown routes itself and
 * hands questions about results to the run service. The parts are built in the order server, runs,
 * worker and taken down in reverse.
 */
#include "devdiscovery/DevDiscoveryService.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include "devserver/http/HttpServer.h"

namespace tavlin::devdiscovery {

using devserver::RecordedRequest;
using devserver::ScriptedResponse;

DevDiscoveryService::DevDiscoveryService(quint16 port, bool bootstrapped, std::function<void()> onShutdown,
                                         DiscoveryRunService::Settings runs, std::size_t loggedRequests,
                                         DiscoveryWorkerService::Settings worker)
    : http_(std::make_unique<devserver::HttpServer>(devserver::HttpServer::Settings{port, false, loggedRequests})),
      runs_(std::make_unique<DiscoveryRunService>(*http_, std::move(runs))),
      worker_(std::make_unique<DiscoveryWorkerService>(*http_, *runs_, std::move(worker))) {
    // The flag is copied into the handler, so health keeps reporting the sign-in outcome from
    // start-up.
    http_->Route("GET", "/discovery/health").Respond([bootstrapped](const RecordedRequest&) {
        QJsonObject health;
        health.insert("ok", true);
        health.insert("bootstrapped", bootstrapped);
        health.insert("service", ServiceName);
        health.insert("version", Version());
        return ScriptedResponse::Json(QJsonDocument(health).toJson(QJsonDocument::Compact));
    });
    http_->Route("POST", "/discovery/shutdown").Respond([onShutdown](const RecordedRequest&) {
        // Give the answer a moment to leave before the service goes.
        QTimer::singleShot(100, [onShutdown] {
            if (onShutdown) onShutdown();
        });
        return ScriptedResponse::Json("{\"ok\":true}");
    });
}

DevDiscoveryService::~DevDiscoveryService() {
    // The worker and the runs go first: their routes' handlers hold them.
    worker_.reset();
    // The server goes last, with the remaining members, because the runs were given a reference to
    // it.
    runs_.reset();
}

quint16 DevDiscoveryService::Port() const { return http_->Port(); }

QString DevDiscoveryService::BaseUrl() const { return http_->BaseUrl(); }

std::vector<DiscoveryResultDto> DevDiscoveryService::Results() const {
    // Without a symbol Results ignores exchange and market, so the two values passed here filter
    // nothing.
    return runs_->Results(std::nullopt, TavlinExchange::Binance, TavlinMarket::Spot);
}

QString DevDiscoveryService::Version() { return QStringLiteral(TAVLIN_VERSION); }

}  // namespace tavlin::devdiscovery
