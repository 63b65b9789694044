#pragma once

#include <QByteArray>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "api_contracts/support/SupportMessageDto.h"

namespace tavlin::devserver {

class HttpServer;

// The small calls a client makes beside its work: the activation and feature-use reports (the features'
// names recorded in order), support messages (kept, the latest first out of a bounded list, and handed
// to a listener) and the onboarding defaults (the watchlist symbols it is given).
class ActivityRoutes {
public:
    static constexpr std::size_t KeptMessages = 100;

    ActivityRoutes(HttpServer& server, std::vector<std::string> watchlistSymbols);

    // The raw bodies of the kept support messages, oldest first.
    std::vector<QByteArray> SupportMessages() const;
    // Activation and feature-use reports together.
    int Reports() const;
    // The reported features' names, in the order they came (a body that does not read counts as "").
    std::vector<std::string> UsedFeatures() const;
    const std::vector<std::string>& WatchlistSymbols() const { return watchlistSymbols_; }
    // Told every support message that reads, on the server's thread.
    void OnSupportMessage(std::function<void(const SupportMessageDto&)> handler);

    // The line the program prints for a message: its kind, reply address, version and system, the
    // message, and only the size of its log, never the log's text.
    static std::string Describe(const SupportMessageDto& message);

private:
    const std::vector<std::string> watchlistSymbols_;
    mutable std::mutex mutex_;
    std::vector<QByteArray> supportMessages_;
    std::vector<std::string> usedFeatures_;
    std::function<void(const SupportMessageDto&)> onSupportMessage_;
    int reports_ = 0;
};

}  // namespace tavlin::devserver
