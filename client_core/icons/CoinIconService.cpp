/*
 * Looks an icon up in memory, then in the database, then on the server, and stops at the first
 * place that settles the question. A server answer is written to the database before memory, so an
 * image whose write failed is in neither and is fetched again on the next request. The coroutines
 * can outlive the service, so they take their own reference to the alive_ flag and test it after
 * each wait, before touching a member.
 */
#include "client_core/icons/CoinIconService.h"

#include <exception>
#include <utility>

#include "client_core/icons/IconImageFormat.h"

namespace tavlin {
namespace {

SqliteBlob ToBlob(const QByteArray& bytes) { return SqliteBlob(bytes.begin(), bytes.end()); }

QByteArray FromBlob(const SqliteBlob& blob) {
    return QByteArray(reinterpret_cast<const char*>(blob.data()), static_cast<qsizetype>(blob.size()));
}

}  // namespace

CoinIconService::CoinIconService(std::string dbPath, std::shared_ptr<ITavlinApiService> api, Logger logger,
                                 Clock utcNow)
    : api_(std::move(api)), logger_(std::move(logger)), utcNow_(std::move(utcNow)), db_(dbPath) {
    logger_.Information("CoinIconService: DB path {Path}", dbPath);
}

CoinIconService::~CoinIconService() { *alive_ = false; }

std::optional<QByteArray> CoinIconService::FromMemory(const std::string& key) const {
    std::lock_guard lock(memoryMutex_);
    const auto found = memory_.find(key);
    if (found == memory_.end()) {
        return std::nullopt;
    }
    return found->second;
}

// Empty images are not kept: FromMemory reports any stored entry as a hit, so an empty one would
// hide the database and the server for the rest of the run.
void CoinIconService::Remember(const std::string& key, const QByteArray& image) {
    if (image.isEmpty()) {
        return;
    }
    std::lock_guard lock(memoryMutex_);
    memory_[key] = image;
}

QCoro::Task<std::optional<QByteArray>> CoinIconService::GetIconAsync(QString baseAsset) {
    const QString trimmed = baseAsset.trimmed();
    if (trimmed.isEmpty()) {
        co_return std::nullopt;
    }
    // Upper case makes "btc" and " BTC " share one memory entry, one row and one server request.
    const std::string key = trimmed.toUpper().toStdString();
    if (auto image = FromMemory(key)) {
        co_return image;
    }

    const std::shared_ptr<bool> alive = alive_;
    auto read = db_.GetAsync(key);  // a failure to read the cache reaches the caller
    const std::optional<CachedCoinIcon> row = co_await read;
    if (!*alive) co_return std::nullopt;
    if (row && row->Image && !row->Image->empty()) {
        const QByteArray image = FromBlob(*row->Image);
        Remember(key, image);
        co_return image;
    }
    if (row && row->NotFound) {
        // A pending row stored 2 minutes ago has an age of 1,200,000,000 ticks, below the
        // 1,800,000,000 of PendingRetryTicks, so the server is left alone. At exactly 3 minutes
        // the test fails and the icon is fetched again.
        const std::int64_t age = utcNow_().Ticks() - row->FetchedAtTicks;
        if (age < (row->Pending ? PendingRetryTicks : NoneRetryTicks)) {
            co_return std::nullopt;
        }
    }

    auto fetch = FetchAsync(key);
    std::optional<QByteArray> image = co_await fetch;
    if (!*alive) co_return std::nullopt;
    co_return image;
}

QCoro::Task<std::optional<QByteArray>> CoinIconService::FetchAsync(std::string key) {
    const std::shared_ptr<bool> alive = alive_;
    try {
        auto call = api_->GetCoinIconAsync(key);
        CoinIconFetchResult answer = co_await call;
        if (!*alive) co_return std::nullopt;
        // A Found answer without an image counts as empty bytes here and is turned into None too,
        // so past this point Found implies an image.
        if (answer.Status == CoinIconStatus::Found && !LooksLikeImage(answer.Image.value_or(QByteArray()))) {
            // An error page or an empty body under a success status: remembered like "no icon", so
            // that the control shows its placeholder instead of a broken image.
            answer = CoinIconFetchResult{std::nullopt, CoinIconStatus::None};
        }
        CachedCoinIcon row;
        row.BaseAsset = key;
        if (answer.Image) row.Image = ToBlob(*answer.Image);
        // A pending answer sets both flags, because GetIconAsync looks at Pending only on rows
        // marked NotFound.
        row.NotFound = answer.Status != CoinIconStatus::Found;
        row.Pending = answer.Status == CoinIconStatus::Pending;
        row.FetchedAtTicks = utcNow_().Ticks();
        auto store = db_.PutAsync(std::move(row));
        co_await store;
        if (!*alive) co_return std::nullopt;
        if (answer.Status != CoinIconStatus::Found || !answer.Image) {
            co_return std::nullopt;
        }
        Remember(key, *answer.Image);
        co_return answer.Image;
    } catch (const std::exception& error) {
        // The flag comes first because logger_ is a member. A server call that threw has stored no
        // row, so the next request asks again without a retry wait.
        if (!*alive) co_return std::nullopt;
        logger_.Warning(error, "CoinIconService: transient fetch failure for {BaseAsset}", key);
    }
    co_return std::nullopt;
}

}  // namespace tavlin
