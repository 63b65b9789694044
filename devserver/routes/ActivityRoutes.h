#pragma once

#include <QByteArray>
#include <mutex>
#include <string>
#include <vector>

namespace tavlin::devserver {

class HttpServer;

// The small calls a client makes beside its work: the activation and feature-use reports, support
// messages (kept, the latest first out of a bounded list) and the onboarding defaults.
class ActivityRoutes {
public:
    static constexpr std::size_t KeptMessages = 100;

    explicit ActivityRoutes(HttpServer& server);

    std::vector<QByteArray> SupportMessages() const;
    int Reports() const;

private:
    mutable std::mutex mutex_;
    std::vector<QByteArray> supportMessages_;
    int reports_ = 0;
};

}  // namespace tavlin::devserver
