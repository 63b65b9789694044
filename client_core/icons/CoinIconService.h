#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "client_core/api/ITavlinApiService.h"
#include "client_core/icons/CoinIconDatabase.h"
#include "client_core/icons/ICoinIconService.h"
#include "client_core/logging/Logger.h"
#include "core/time/DateTime.h"

namespace tavlin {

// Coin icons from the server's icon call, kept in memory for the run and in a small database across
// runs (one for every server). The database also remembers, for a while, that an icon is not there:
// one the server is still preparing is asked for again after 3 minutes, one that does not exist (or
// that came back as something other than an image) after 6 hours; a found icon is never asked for
// again while its row exists.
class CoinIconService final : public ICoinIconService {
public:
    using Clock = std::function<DateTime()>;

    static constexpr std::int64_t PendingRetryTicks = 3LL * 60 * 10'000'000;
    static constexpr std::int64_t NoneRetryTicks = 6LL * 3600 * 10'000'000;

    // Starts creating the table on the database's own thread; the clock gives the UTC time.
    CoinIconService(std::string dbPath, std::shared_ptr<ITavlinApiService> api, Logger logger,
                    Clock utcNow = &DateTime::UtcNow);

    ~CoinIconService() override;
    CoinIconService(const CoinIconService&) = delete;
    CoinIconService& operator=(const CoinIconService&) = delete;

    // A call still waiting when the service goes ends with no icon and touches nothing of it.
    QCoro::Task<std::optional<QByteArray>> GetIconAsync(QString baseAsset) override;

private:
    std::optional<QByteArray> FromMemory(const std::string& key) const;
    void Remember(const std::string& key, const QByteArray& image);
    QCoro::Task<std::optional<QByteArray>> FetchAsync(std::string key);

    std::shared_ptr<ITavlinApiService> api_;
    Logger logger_;
    Clock utcNow_;
    CoinIconDatabase db_;
    mutable std::mutex memoryMutex_;
    std::unordered_map<std::string, QByteArray> memory_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavlin
