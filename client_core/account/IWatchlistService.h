#pragma once

#include <QObject>
#include <cstdint>
#include <vector>

namespace tavlin {

// The account's watched tickers, in order, kept as one synchronised account item.
class IWatchlistService : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    ~IWatchlistService() override = default;

    virtual void SeedIfEmpty(const std::vector<std::int32_t>& tickerIds) = 0;
    virtual std::vector<std::int32_t> GetTickerIds() const = 0;
    virtual bool Contains(std::int32_t tickerId) const = 0;
    virtual void Add(std::int32_t tickerId) = 0;
    virtual void Remove(std::int32_t tickerId) = 0;

signals:
    // After every reload, seed, addition and removal, outside the service's lock.
    void Changed();
};

}  // namespace tavlin
