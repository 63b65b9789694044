/*
 * Runs the background scans and answers the routes that steer them. The handlers change the scan
 * set or the switch under mutex_ and save; Loop repeats RunPass, which asks NextDue for a market,
 * loads its candles, hands them to the run service and notes the time in scanned_. That map
 * decides what is due. RunPass gives up the lock before it waits for candles and searches, so
 * Status can answer meanwhile.
 */
#include "devdiscovery/worker/DiscoveryWorkerService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QUrlQuery>
#include <cstdio>
#include <exception>
#include <future>

#include "api_contracts/market/CandleDto.h"
#include "core/enums/EnumInfo.h"
#include "devdiscovery/runs/DiscoveryRunService.h"
#include "devserver/http/HttpServer.h"
#include "discovery_contracts/json/DiscoveryJsonContext.h"
#include "discovery_contracts/records/DiscoveryRunRequest.h"

namespace tavlin::devdiscovery {

using devserver::RecordedRequest;
using devserver::ScriptedResponse;

namespace {

QByteArray Bytes(const std::string& text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

DiscoveryWorkerService::DiscoveryWorkerService(devserver::HttpServer& server, DiscoveryRunService& runs,
                                               Settings settings)
    : runs_(runs), settings_(std::move(settings)) {
    // Loaded before any route or thread can reach this object, which is why Load takes no lock;
    // the thread starts last, when everything it reads is in place.
    Load();

    server.Route("POST", "/discovery/scan-set").Respond([this](const RecordedRequest& request) {
        std::vector<DiscoveryScanTarget> targets;
        try {
            // Read into a local list first, so a body that cannot be parsed leaves the present
            // scan set as it was.
            targets = DiscoveryJsonContext::Default().Read<std::vector<DiscoveryScanTarget>>(
                std::string_view(request.Body.constData(), static_cast<std::size_t>(request.Body.size())));
        } catch (const std::exception& error) {
            return ScriptedResponse::Error(400, QByteArray("Unreadable scan set: ") + error.what());
        }
        SetScanSet(std::move(targets));
        // SetScanSet has released mutex_ by now. Status takes it again and the mutex is not
        // recursive, so Status must not be called with it held.
        return ScriptedResponse::Json(Bytes(DiscoveryJsonContext::Default().Write(Status())));
    });
    server.Route("POST", "/discovery/worker").Respond([this](const RecordedRequest& request) {
        const QString enabled = QUrlQuery(QString::fromUtf8(request.Query)).queryItemValue("enabled");
        // Only the exact lower-case words pass: enabled=1 or a missing parameter gets the 400 and
        // leaves the switch alone.
        if (enabled != "true" && enabled != "false") {
            return ScriptedResponse::Error(400, "The worker needs enabled=true or enabled=false.");
        }
        SetEnabled(enabled == "true");
        return ScriptedResponse::Json(Bytes(DiscoveryJsonContext::Default().Write(Status())));
    });
    server.Route("GET", "/discovery/worker").Respond([this](const RecordedRequest&) {
        return ScriptedResponse::Json(Bytes(DiscoveryJsonContext::Default().Write(Status())));
    });

    if (settings_.Background) thread_ = std::jthread([this] { Loop(); });
}

// Loop takes no stop token, so stopping_ is what ends it. The join has to come before the members
// go, since the thread uses them; without Background there is no thread to join.
DiscoveryWorkerService::~DiscoveryWorkerService() {
    stopping_ = true;
    thread_.request_stop();
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
}

// Text for display, such as "BTCUSDT 4h". It leaves out exchange and market, so two targets can
// share it; comparisons go by Key.
std::string DiscoveryWorkerService::Pair(const DiscoveryScanTarget& target, const std::string& timeframe) {
    return target.Symbol.value_or(std::string()) + " " + timeframe;
}

// Built by the run service, so one key finds both the scan time in scanned_ and the stored results
// in runs_.
std::string DiscoveryWorkerService::Key(const DiscoveryScanTarget& target, const std::string& timeframe) const {
    return DiscoveryRunService::StoreKey(target.Symbol.value_or(std::string()), target.Exchange, target.Market,
                                         timeframe);
}

// Returns the first due pair in list order, not the one waiting longest: with timeframes 1h, 4h
// and 1d, all three of the first target come before the second target's 1h.
std::optional<std::pair<DiscoveryScanTarget, std::string>> DiscoveryWorkerService::NextDue(
    DateTime now, const std::string& skipped) const {
    // The default 168 hours are 604,800 seconds, turned into ticks and taken off now. A scan
    // exactly that old is not due yet.
    const DateTime dueBefore = now.AddTicks(
        -std::chrono::duration_cast<std::chrono::seconds>(settings_.DueAfter).count() * TimeSpan::TicksPerSecond);
    for (const DiscoveryScanTarget& target : targets_) {
        if (!target.Symbol || target.Symbol->empty()) continue;
        for (const std::string& timeframe : settings_.Timeframes) {
            const std::string key = Key(target, timeframe);
            if (key == skipped) continue;
            const auto found = scanned_.find(key);
            // No entry means never scanned, so due at once. A target listed twice shares one entry
            // and is scanned once.
            if (found == scanned_.end() || found->second < dueBefore) return std::pair{target, timeframe};
        }
    }
    return std::nullopt;
}

DiscoveryWorkerStatusDto DiscoveryWorkerService::Status() const {
    std::lock_guard lock(mutex_);
    DiscoveryWorkerStatusDto status;
    status.Enabled = enabled_;
    status.TargetCount = static_cast<std::int32_t>(targets_.size());
    status.LastActivityUtc = lastActivity_;
    status.LastScannedPair = lastPair_;
    // Worked out from the clock even while the worker is off, so it names what a pass would take
    // first.
    if (const auto next = NextDue(DateTime::UtcNow())) status.NextDuePair = Pair(next->first, next->second);
    std::size_t leaderboards = 0;
    for (const DiscoveryScanTarget& target : targets_) {
        for (const std::string& timeframe : settings_.Timeframes) {
            if (runs_.StoredCount(Key(target, timeframe)) > 0) ++leaderboards;
        }
    }
    status.LeaderboardCount = static_cast<std::int32_t>(leaderboards);
    status.Message = message_;
    return status;
}

// Replaces the whole set but keeps scanned_, so a market taken out and put back keeps its old scan
// time.
void DiscoveryWorkerService::SetScanSet(std::vector<DiscoveryScanTarget> targets) {
    {
        std::lock_guard lock(mutex_);
        targets_ = std::move(targets);
        Save();
    }
    wake_.notify_all();
}

void DiscoveryWorkerService::SetEnabled(bool enabled) {
    {
        std::lock_guard lock(mutex_);
        enabled_ = enabled;
        // Switching on also clears the problem left by a failed scan.
        message_ = enabled ? std::optional<std::string>() : std::optional<std::string>("Paused.");
        Save();
    }
    wake_.notify_all();
}

namespace {

DiscoveryRunRequest ScanRequest(const DiscoveryScanTarget& target, const std::string& timeframe) {
    DiscoveryRunRequest request;
    request.TickerId = target.TickerId;
    request.Symbol = target.Symbol;
    request.Exchange = target.Exchange;
    request.Market = target.Market;
    request.Timeframe = timeframe;
    request.Thoroughness = DiscoveryThoroughness::Quick;
    return request;
}

}  // namespace

// The candles of one due market and timeframe, loading on a thread of their own (its network objects
// never outlive it).
struct DiscoveryWorkerService::Loading {
    std::string Key;
    DiscoveryRunRequest Request;
    std::string Pair;
    std::string Problem;
    // Declared last to be destroyed first: the destructor of a std::async future waits for its
    // task, which writes to Problem through a pointer.
    std::future<std::optional<std::vector<CandleDto>>> Candles;
};

std::unique_ptr<DiscoveryWorkerService::Loading> DiscoveryWorkerService::StartLoading(
    const std::pair<DiscoveryScanTarget, std::string>& due) {
    auto loading = std::make_unique<Loading>();
    loading->Key = Key(due.first, due.second);
    loading->Request = ScanRequest(due.first, due.second);
    loading->Pair = Pair(due.first, due.second);
    // Problem's address stays valid because Loading lives on the heap and only its unique_ptr is
    // moved.
    loading->Candles = std::async(std::launch::async, [this, request = loading->Request, problem = &loading->Problem] {
        return runs_.FetchCandles(request, *problem);
    });
    return loading;
}

// Counts successful scans only. While one market is searched, the next one's candles load, so the
// download and the search overlap. The switch is read before each market; turning it off lets a
// search under way finish.
int DiscoveryWorkerService::RunPass() {
    int scanned = 0;
    std::unique_ptr<Loading> current;
    while (!stopping_) {
        // A user's run always goes first.
        while (runs_.RunGoing() && !stopping_) {
            std::unique_lock lock(mutex_);
            wake_.wait_for(lock, settings_.Pause, [this] { return stopping_.load(); });
        }
        std::unique_ptr<Loading> next;
        {
            std::lock_guard lock(mutex_);
            if (!enabled_) break;
            // The market to search now, and the one after it, whose candles load meanwhile.
            const std::optional<std::pair<DiscoveryScanTarget, std::string>> due = NextDue(DateTime::UtcNow());
            if (!due) break;
            // Candles loaded ahead are used only if their market is still the next due; a new scan
            // set can change that.
            if (!current || current->Key != Key(due->first, due->second)) current = StartLoading(*due);
            if (const auto after = NextDue(DateTime::UtcNow(), current->Key)) next = StartLoading(*after);
        }
        // get returns once the loading task has ended, so Problem may be read only after it.
        std::optional<std::vector<CandleDto>> candles = current->Candles.get();
        std::string problem = current->Problem;
        const bool done = candles && !stopping_ && runs_.ScanMarket(current->Request, *candles, stopping_, problem);
        // A search cut short by stopping is not noted in scanned_, so its market is still due
        // after a restart.
        if (stopping_) break;
        {
            std::lock_guard lock(mutex_);
            // A market that could not be scanned waits a week too, so that one bad market never holds the pass.
            scanned_[current->Key] = DateTime::UtcNow();
            if (done) {
                ++scanned;
                lastActivity_ = DateTime::UtcNow();
                lastPair_ = current->Pair;
                message_.reset();
            } else {
                message_ = current->Pair + ": " + problem;
            }
            Save();
        }
        current = std::move(next);
    }
    return scanned;
}

void DiscoveryWorkerService::Loop() {
    while (!stopping_) {
        RunPass();
        std::unique_lock lock(mutex_);
        // The wait frees mutex_ while it sleeps, so the routes can go on.
        wake_.wait_for(lock, settings_.Pause, [this] { return stopping_.load(); });
    }
}

// Without a data folder the path is empty and Save and Load do nothing; the state then lasts only
// as long as this object.
QString DiscoveryWorkerService::StateFile() const {
    const QString folder = runs_.Options().DataFolder;
    return folder.isEmpty() ? QString() : QDir(folder).filePath("worker.json");
}

// message_ is not saved, so a restarted worker begins without one.
void DiscoveryWorkerService::Save() const {
    const QString path = StateFile();
    if (path.isEmpty()) return;
    QJsonObject state;
    state.insert("enabled", enabled_);
    state.insert("targets", QJsonDocument::fromJson(Bytes(DiscoveryJsonContext::Default().Write(targets_))).array());
    QJsonObject scanned;
    for (const auto& [key, when] : scanned_) {
        scanned.insert(QString::fromStdString(key), static_cast<qint64>(when.Ticks()));
    }
    state.insert("scanned", scanned);
    if (lastActivity_) state.insert("lastActivity", static_cast<qint64>(lastActivity_->Ticks()));
    if (lastPair_) state.insert("lastPair", QString::fromStdString(*lastPair_));
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile replaces the old file only in commit, so an interrupted save leaves the previous
    // worker.json whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(QJsonDocument(state).toJson(QJsonDocument::Compact));
    file.commit();
}

void DiscoveryWorkerService::Load() {
    const QString path = StateFile();
    if (path.isEmpty()) return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return;
    const QJsonObject state = QJsonDocument::fromJson(file.readAll()).object();
    // A missing key or broken JSON reads as false, which leaves the worker off.
    enabled_ = state.value("enabled").toBool();
    try {
        // If Read throws, targets_ stays empty, while the switch and the scan times are still
        // restored.
        targets_ = DiscoveryJsonContext::Default().Read<std::vector<DiscoveryScanTarget>>(
            QJsonDocument(state.value("targets").toArray()).toJson(QJsonDocument::Compact).toStdString());
    } catch (const std::exception&) {
        std::fprintf(stderr, "tavlin-discovery-service: skipped the unreadable scan set in worker.json\n");
    }
    const QJsonObject scanned = state.value("scanned").toObject();
    for (auto it = scanned.begin(); it != scanned.end(); ++it) {
        // toInteger keeps all 64 bits; a double would round tick counts above 2^53.
        scanned_[it.key().toStdString()] = DateTime(it.value().toInteger(), DateTimeKind::Utc);
    }
    if (state.contains("lastActivity")) {
        lastActivity_ = DateTime(state.value("lastActivity").toInteger(), DateTimeKind::Utc);
    }
    if (state.contains("lastPair")) lastPair_ = state.value("lastPair").toString().toStdString();
}

}  // namespace tavlin::devdiscovery
