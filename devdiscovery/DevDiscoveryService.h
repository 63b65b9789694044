#pragma once

#include <QString>
#include <functional>
#include <memory>

namespace tavlin::devserver {
class HttpServer;
}

namespace tavlin::devdiscovery {

// The development discovery service's HTTP side on 127.0.0.1: its health (with whether it holds an
// account session) and shutdown. Lives on the thread that made it.
class DevDiscoveryService {
public:
    static constexpr quint16 DefaultPort = 5099;
    static constexpr const char* ServiceName = "tavlin-discovery-service";

    // Listens on the port (zero: a free one); throws when it cannot. The shutdown request calls
    // onShutdown once its answer is on its way.
    DevDiscoveryService(quint16 port, bool bootstrapped, std::function<void()> onShutdown);
    ~DevDiscoveryService();

    quint16 Port() const;
    QString BaseUrl() const;
    static QString Version();

private:
    std::unique_ptr<devserver::HttpServer> http_;
};

}  // namespace tavlin::devdiscovery
