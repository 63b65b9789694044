#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "devdiscovery/runs/DiscoveryRunService.h"
#include "devdiscovery/worker/DiscoveryWorkerService.h"

namespace tavlin::devserver {
class HttpServer;
}

namespace tavlin::devdiscovery {

// The development discovery service's HTTP side on 127.0.0.1: its health (with whether it holds an
// account session), shutdown, its runs and stored results (DiscoveryRunService) and its background worker
// (DiscoveryWorkerService). Lives on the thread
// that made it.
class DevDiscoveryService {
public:
    static constexpr quint16 DefaultPort = 5099;
    static constexpr const char* ServiceName = "tavlin-discovery-service";

    // Listens on the port (zero: a free one); throws when it cannot. The shutdown request calls
    // onShutdown once its answer is on its way.
    DevDiscoveryService(quint16 port, bool bootstrapped, std::function<void()> onShutdown,
                        DiscoveryRunService::Settings runs = {}, std::size_t loggedRequests = 0,
                        DiscoveryWorkerService::Settings worker = {});
    ~DevDiscoveryService();

    quint16 Port() const;
    QString BaseUrl() const;
    static QString Version();
    // The requests it answered, the latest `loggedRequests` of them.
    const devserver::HttpServer& Http() const { return *http_; }
    DiscoveryWorkerService& Worker() { return *worker_; }
    // Every stored result.
    std::vector<DiscoveryResultDto> Results() const;

private:
    std::unique_ptr<devserver::HttpServer> http_;
    std::unique_ptr<DiscoveryRunService> runs_;
    std::unique_ptr<DiscoveryWorkerService> worker_;
};

}  // namespace tavlin::devdiscovery
