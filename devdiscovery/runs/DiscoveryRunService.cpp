/*
 * Answers the discovery routes, carries out one requested run at a time and keeps the results per
 * market. A run request registers a Run and hands it to a background thread, where Execute loads
 * candles, searches them and stores what it found; status and cancel requests reach the same Run
 * meanwhile. ScanMarket takes the same path on its caller's thread, without a Run. Results live in
 * memory and, when a data folder is set, in one JSON file per key. mutex_ guards the run table,
 * the current run, each run's Status and the stored results.
 */
#include "devdiscovery/runs/DiscoveryRunService.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>

#include "api_contracts/market/CandleDto.h"
#include "api_contracts/registry/ApiJsonContext.h"
#include "core/enums/EnumInfo.h"
#include "core/errors/Errors.h"
#include "core/market/TavlinExchange.h"
#include "core/market/TavlinMarket.h"
#include "devdiscovery/search/DiscoverySearch.h"
#include "devserver/http/HttpServer.h"
#include "discovery_contracts/json/DiscoveryJsonContext.h"

namespace tavlin::devdiscovery {

using devserver::RecordedRequest;
using devserver::ScriptedResponse;

namespace {

QByteArray Bytes(const std::string& text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

QString QueryValue(const RecordedRequest& request, const char* key) {
    // Decodes the value fully, so "BTC%2FUSDT" is read as "BTC/USDT".
    return QUrlQuery(QString::fromUtf8(request.Query)).queryItemValue(key, QUrl::FullyDecoded);
}

bool HasQuery(const RecordedRequest& request, const char* key) {
    return QUrlQuery(QString::fromUtf8(request.Query)).hasQueryItem(key);
}

// A member name ("Kraken") or a number; the member numbered 0 for anything else.
template <class TEnum>
TEnum ParseName(const QString& text) {
    for (const auto& [member, name] : EnumInfo<TEnum>::Members) {
        if (text.compare(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())), Qt::CaseInsensitive) ==
            0) {
            return member;
        }
    }
    // An absent query parameter arrives as empty text, which is no number either, so it ends as
    // the member numbered 0.
    bool ok = false;
    const int number = text.toInt(&ok);
    return ok ? static_cast<TEnum>(number) : static_cast<TEnum>(0);
}

// An absent text counts as empty.
bool SameText(const std::optional<std::string>& a, const std::string& b) {
    return QString::fromStdString(a.value_or(std::string())).compare(QString::fromStdString(b), Qt::CaseInsensitive) ==
           0;
}

// A stable identity for a stored result: the same key and rank give the same id.
std::string StableId(const std::string& key, int rank, const std::string& summary) {
    // Each byte is mixed in by xor and multiply, so the order of the texts matters. Changing a
    // constant or the order would give every result a new id the next time it is found.
    std::uint64_t hash = 1469598103934665603ull;
    const auto mix = [&hash](const std::string& text) {
        for (const unsigned char c : text) {
            hash ^= c;
            hash *= 1099511628211ull;
        }
    };
    mix(key);
    mix(std::to_string(rank));
    // The summary takes part as well, so a rank whose summary changes gets a different id.
    mix(summary);
    std::uint64_t second = hash ^ 0x9e3779b97f4a7c15ull;
    second *= 1099511628211ull;
    char text[40];
    // The fixed 4 and a give the text the shape of a version 4 UUID, although nothing in it is
    // random. The masks keep each group to its width, so the text is 36 characters and fits the
    // buffer with its terminator.
    std::snprintf(text, sizeof text, "%08x-%04x-4%03x-a%03x-%012llx", static_cast<unsigned>(hash >> 32),
                  static_cast<unsigned>((hash >> 16) & 0xFFFF), static_cast<unsigned>(hash & 0xFFF),
                  static_cast<unsigned>((second >> 48) & 0xFFF),
                  static_cast<unsigned long long>(second & 0xFFFFFFFFFFFFull));
    return text;
}

}  // namespace

DiscoveryRunService::DiscoveryRunService(devserver::HttpServer& server, Settings settings)
    : settings_(std::move(settings)) {
    // Comes before the routes are added, so the first results request already sees what earlier
    // sessions stored, and no other thread can touch stored_ yet.
    LoadStored();

    server.Route("POST", "/discovery/run").Respond([this](const RecordedRequest& request) {
        DiscoveryRunRequest body;
        try {
            body = DiscoveryJsonContext::Default().Read<DiscoveryRunRequest>(
                std::string_view(request.Body.constData(), static_cast<std::size_t>(request.Body.size())));
        } catch (const std::exception& error) {
            return ScriptedResponse::Error(400, QByteArray("Unreadable run request: ") + error.what());
        }
        if (!body.Symbol || body.Symbol->empty()) return ScriptedResponse::Error(400, "A run needs a symbol.");
        auto run = std::make_shared<Run>();
        {
            // The busy check and the registration share one lock, so two requests cannot both find
            // the service free.
            std::lock_guard lock(mutex_);
            if (current_ && current_->Status.State == DiscoveryRunState::Running) {
                return ScriptedResponse::Error(409, BusyText);
            }
            run->Request = body;
            run->Status.RunId = RandomUuidV4();
            run->Status.State = DiscoveryRunState::Running;
            run->Status.Symbol = body.Symbol;
            run->Status.Timeframe = body.Timeframe;
            // Gives clients a total to show while candles still load; the search's progress
            // reports overwrite it.
            run->Status.EvaluationsTotal = DiscoverySearch::CandidateCount(body);
            run->Status.Message = "Loading candles…";
            run->Status.StartedAtUtc = DateTime::UtcNow();
            // The entry stays after the run ends, so a status request by runId still finds its
            // outcome.
            runs_[*run->Status.RunId] = run;
            current_ = run;
        }
        // Called without the lock, because Start may wait for the previous thread and the new one
        // takes mutex_ itself.
        Start(run);
        return ScriptedResponse::Json("{\"runId\":\"" + Bytes(*run->Status.RunId) + "\"}");
    });

    server.Route("GET", "/discovery/status").Respond([this](const RecordedRequest& request) {
        std::lock_guard lock(mutex_);
        // Without a runId the latest run is reported, and before the first run a default status
        // rather than an error.
        DiscoveryStatusDto status;
        if (HasQuery(request, "runId")) {
            const auto found = runs_.find(QueryValue(request, "runId").toStdString());
            if (found == runs_.end()) return ScriptedResponse::Error(404, "No such run.");
            status = found->second->Status;
        } else if (current_) {
            status = current_->Status;
        }
        return ScriptedResponse::Json(Bytes(DiscoveryJsonContext::Default().Write(status)));
    });

    server.Route("GET", "/discovery/results").Respond([this](const RecordedRequest& request) {
        const QString symbol = QueryValue(request, "symbol").trimmed();
        // No symbol means every stored result; the exchange and market parameters then have no
        // effect.
        const std::optional<std::string> wanted = symbol.isEmpty() ? std::nullopt : std::optional(symbol.toStdString());
        const auto list = Results(wanted, ParseName<TavlinExchange>(QueryValue(request, "exchange")),
                                  ParseName<TavlinMarket>(QueryValue(request, "market")));
        return ScriptedResponse::Json(Bytes(DiscoveryJsonContext::Default().Write(list)));
    });

    server.Route("POST", "/discovery/results/clear").Respond([this](const RecordedRequest& request) {
        const std::string symbol = QueryValue(request, "symbol").trimmed().toStdString();
        if (symbol.empty()) return ScriptedResponse::Error(400, "Clearing needs a symbol.");
        const auto exchange = ParseName<TavlinExchange>(QueryValue(request, "exchange"));
        const auto market = ParseName<TavlinMarket>(QueryValue(request, "market"));
        int removed = 0;
        std::lock_guard lock(mutex_);
        for (auto it = stored_.begin(); it != stored_.end();) {
            const auto& list = it->second;
            // The first result stands for its whole list, since a key covers one symbol, exchange,
            // market and timeframe. The timeframe is not compared, so clearing a market drops its
            // lists for all timeframes. An empty list names no market and is kept.
            const bool ours = !list.empty() && SameText(list.front().Symbol, symbol) &&
                              list.front().Exchange == exchange && list.front().Market == market;
            if (!ours) {
                ++it;
                continue;
            }
            // list refers into the entry, so its size and the file name are used before the erase
            // ends it.
            removed += static_cast<int>(list.size());
            QFile::remove(QDir(ResultsFolder()).filePath(QString::fromStdString(it->first) + ".json"));
            it = stored_.erase(it);
        }
        return ScriptedResponse::Json("{\"removed\":" + QByteArray::number(removed) + "}");
    });

    server.Route("POST", "/discovery/cancel").Respond([this](const RecordedRequest& request) {
        std::lock_guard lock(mutex_);
        std::shared_ptr<Run> run = current_;
        if (HasQuery(request, "runId")) {
            const auto found = runs_.find(QueryValue(request, "runId").toStdString());
            run = found == runs_.end() ? nullptr : found->second;
        }
        // An unknown runId or a run that has ended answers false, not an error. True means only
        // that the flag was raised: the run still counts as Running, and refuses new ones, until
        // Execute notices the flag and finishes.
        const bool canceled = run && run->Status.State == DiscoveryRunState::Running;
        if (canceled) run->Canceled = true;
        return ScriptedResponse::Json(QByteArray("{\"canceled\":") + (canceled ? "true" : "false") + "}");
    });
}

DiscoveryRunService::~DiscoveryRunService() {
    {
        std::lock_guard lock(mutex_);
        if (current_) current_->Canceled = true;
    }
    // Joined after the lock is released, because Execute needs mutex_ to finish and would
    // otherwise wait forever. Joining here also ensures that the thread ends while the members it
    // uses still exist.
    if (runner_.joinable()) runner_.join();
}

void DiscoveryRunService::Start(const std::shared_ptr<Run>& run) {
    // The previous run has ended (it is no longer Running), so its thread is about to finish.
    if (runner_.joinable()) runner_.join();
    // The thread holds its own shared pointer, so the run outlives any change of current_.
    runner_ = std::jthread([this, run] { Execute(run); });
}

std::optional<std::vector<CandleDto>> DiscoveryRunService::FetchCandles(const DiscoveryRunRequest& request,
                                                                        std::string& message) const {
    // Each failure in this method fills message and returns nothing, so callers need no exception
    // handling for a bad answer.
    if (settings_.ApiBase.isEmpty()) {
        message = "The service has no API address (TAVLIN_API) to load candles from.";
        return std::nullopt;
    }
    // The manager and the event loop are made on the calling thread, because Qt's network objects
    // belong to the thread that creates them. This lets the run's thread call the method as well
    // as a caller of ScanMarket.
    QNetworkAccessManager network;
    network.setProxy(QNetworkProxy::NoProxy);
    QUrl url(settings_.ApiBase);
    url.setPath(QStringLiteral("/api/candles/historical"));
    QUrlQuery query;
    query.addQueryItem("exchange", QString::fromStdString(ExchangeWireNames::ToWireName(request.Exchange)));
    query.addQueryItem("symbol", QString::fromStdString(request.Symbol.value_or(std::string())));
    query.addQueryItem("market", QString::fromStdString(MarketWireNames::ToWireName(request.Market)));
    // The default must match the one given to StoreKey, or results would be filed under a
    // timeframe that was not loaded.
    query.addQueryItem("timeframe", QString::fromStdString(request.Timeframe.value_or("1h")));
    query.addQueryItem("limit", QString::number(settings_.CandleLimit));
    url.setQuery(query);
    std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(url)));
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // The abort emits finished, which ends the loop below, so the wait is bounded by the time
    // limit.
    QObject::connect(&timer, &QTimer::timeout, reply.get(), &QNetworkReply::abort);
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(settings_.CandleTimeLimit);
    if (!reply->isFinished()) loop.exec();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    // Status 0 means that no HTTP answer arrived at all, for instance on a refused connection or a
    // timeout.
    if (status < 200 || status > 299) {
        message = status == 0 ? "The API did not answer for candles."
                              : "The API answered " + std::to_string(status) + " for candles.";
        return std::nullopt;
    }
    try {
        return ApiJsonContext::Read<std::vector<CandleDto>>(
            std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
    } catch (const std::exception& error) {
        message = std::string("Unreadable candles: ") + error.what();
        return std::nullopt;
    }
}

void DiscoveryRunService::Execute(const std::shared_ptr<Run>& run) {
    // The returns below go through here. State, message and end time change under one lock, so a
    // status request never sees a finished state without its end time, and leaving Running is what
    // lets the next run be accepted.
    const auto finish = [this, &run](DiscoveryRunState state, std::optional<std::string> message) {
        std::lock_guard lock(mutex_);
        run->Status.State = state;
        run->Status.Message = std::move(message);
        run->Status.FinishedAtUtc = DateTime::UtcNow();
    };
    // Read without the lock: the request is filled in before the thread starts and not changed
    // afterwards.
    const DiscoveryRunRequest& request = run->Request;
    std::string problem;
    const std::optional<std::vector<CandleDto>> candles = FetchCandles(request, problem);
    // Asked before the candles are looked at, so a run canceled during a failed load ends as
    // Canceled, not Failed.
    if (run->Canceled) return finish(DiscoveryRunState::Canceled, "Canceled.");
    if (!candles) return finish(DiscoveryRunState::Failed, problem);
    {
        std::lock_guard lock(mutex_);
        // Takes away the loading text; from here the counts show the progress.
        run->Status.Message.reset();
    }
    try {
        const DiscoverySearch::Outcome outcome =
            DiscoverySearch::Run(*candles, request, settings_.Workers, run->Canceled,
                                 [this, &run](const DiscoverySearch::Progress& progress) {
                                     // Status requests may read these fields while the search is
                                     // reporting.
                                     std::lock_guard lock(mutex_);
                                     run->Status.EvaluationsDone = progress.Done;
                                     run->Status.EvaluationsTotal = progress.Total;
                                     run->Status.BestScoreSoFar = progress.BestScore;
                                     run->Status.ResultCount = progress.Found;
                                 });
        // Whatever was found before the cancel is dropped, and the results stored earlier for this
        // market stay.
        if (outcome.Canceled) return finish(DiscoveryRunState::Canceled, "Canceled.");
        const DateTime now = DateTime::UtcNow();
        // Counted from the accepted request, so the time spent loading candles is included.
        const double elapsed = (now - *run->Status.StartedAtUtc).TotalSeconds();
        const std::string key = StoreKey(request.Symbol.value_or(std::string()), request.Exchange, request.Market,
                                         request.Timeframe.value_or("1h"));
        std::vector<DiscoveryResultDto> results = outcome.Results;
        for (DiscoveryResultDto& result : results) {
            result.Id = StableId(key, result.Rank, result.SummaryText.value_or(std::string()));
            result.RunId = run->Status.RunId;
            result.FoundAtUtc = now;
            result.ElapsedSeconds = elapsed;
        }
        const int best =
            results.empty() ? 0 : std::max_element(results.begin(), results.end(), [](const auto& a, const auto& b) {
                                      return a.OutOfSampleScore < b.OutOfSampleScore;
                                  })->OutOfSampleScore;
        {
            std::lock_guard lock(mutex_);
            run->Status.EvaluationsDone = outcome.Evaluations;
            run->Status.ResultCount = static_cast<std::int32_t>(results.size());
            // Keeps the higher value, so the score never falls at the end: if progress reported 71
            // and the best final result has 68, the status stays at 71. With no results, best is
            // 0.
            run->Status.BestScoreSoFar = std::max(run->Status.BestScoreSoFar, best);
        }
        // Stored before the run is marked Completed, so a client that sees that state can fetch
        // the results at once. Store takes mutex_ itself, so the lock above must already be
        // released.
        Store(key, std::move(results));
        std::optional<std::string> note;
        // Reaching the time limit is not a failure: the run completes with the results it has and
        // a note such as "Stopped at the time limit after 400 of 1000 evaluations."
        if (outcome.StoppedAtTimeLimit) {
            note = "Stopped at the time limit after " + std::to_string(outcome.Evaluations) + " of " +
                   std::to_string(outcome.Planned) + " evaluations.";
        }
        finish(DiscoveryRunState::Completed, note);
    } catch (const std::exception& error) {
        finish(DiscoveryRunState::Failed, error.what());
    }
}

bool DiscoveryRunService::RunGoing() const {
    // The answer is a snapshot; a run may start or end as soon as the lock is released.
    std::lock_guard lock(mutex_);
    return current_ && current_->Status.State == DiscoveryRunState::Running;
}

std::size_t DiscoveryRunService::StoredCount(const std::string& key) const {
    std::lock_guard lock(mutex_);
    const auto found = stored_.find(key);
    // A key never stored and a key stored with an empty list both give 0.
    return found == stored_.end() ? 0 : found->second.size();
}

bool DiscoveryRunService::ScanMarket(const DiscoveryRunRequest& request, const std::atomic<bool>& stop,
                                     std::string& message) {
    const std::optional<std::vector<CandleDto>> candles = FetchCandles(request, message);
    // A false with message left as it was means the scan was stopped; a failed load has filled
    // message.
    if (!candles || stop) return false;
    return ScanMarket(request, *candles, stop, message);
}

bool DiscoveryRunService::ScanMarket(const DiscoveryRunRequest& request, const std::vector<CandleDto>& candles,
                                     const std::atomic<bool>& stop, std::string& message) {
    const DateTime started = DateTime::UtcNow();
    DiscoverySearch::Outcome outcome;
    try {
        // Runs without a progress callback and without a Run, so the scan does not appear in
        // status requests and does not make the service busy.
        outcome = DiscoverySearch::Run(candles, request, settings_.Workers, stop, {});
    } catch (const ArgumentError& error) {
        message = error.what();
        return false;
    }
    if (outcome.Canceled) return false;
    const DateTime now = DateTime::UtcNow();
    const std::string key = StoreKey(request.Symbol.value_or(std::string()), request.Exchange, request.Market,
                                     request.Timeframe.value_or("1h"));
    std::vector<DiscoveryResultDto> results = outcome.Results;
    for (DiscoveryResultDto& result : results) {
        result.Id = StableId(key, result.Rank, result.SummaryText.value_or(std::string()));
        result.FoundAtUtc = now;
        // Covers the search alone, since the candles were loaded before the clock started.
        result.ElapsedSeconds = (now - started).TotalSeconds();
    }
    Store(key, std::move(results));
    return true;
}

std::string DiscoveryRunService::StoreKey(const std::string& symbol, TavlinExchange exchange, TavlinMarket market,
                                          const std::string& timeframe) {
    // The key doubles as a file name, so the symbol is made fit for one: "btc/usdt" is raised to
    // "BTC/USDT", encoded as "BTC%2FUSDT" and ends as "BTC_2FUSDT". Upper case makes both
    // spellings share one entry.
    QByteArray safe = QUrl::toPercentEncoding(QString::fromStdString(symbol).toUpper());
    return EnumToString(exchange) + "-" + EnumToString(market) + "-" + safe.replace('%', '_').toStdString() + "-" +
           timeframe;
}

QString DiscoveryRunService::ResultsFolder() const { return QDir(settings_.DataFolder).filePath("results"); }

void DiscoveryRunService::Store(const std::string& key, std::vector<DiscoveryResultDto> results) {
    // Written out before the list is moved away, and before the lock, so requests do not wait for
    // it.
    const std::string text = DiscoveryJsonContext::Default().Write(results);
    std::lock_guard lock(mutex_);
    // Replaces the key's whole list, even with an empty one; nothing is merged with earlier
    // results. Memory is updated first, so when the file cannot be written the results still serve
    // until the program ends.
    stored_[key] = std::move(results);
    if (settings_.DataFolder.isEmpty()) return;
    QDir().mkpath(ResultsFolder());
    // The file is replaced by a rename on commit, so an interrupted write leaves the previous one
    // readable. Writing under the lock keeps file and memory in the same order when two stores
    // meet.
    QSaveFile file(QDir(ResultsFolder()).filePath(QString::fromStdString(key) + ".json"));
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(Bytes(text));
    file.commit();
}

void DiscoveryRunService::LoadStored() {
    if (settings_.DataFolder.isEmpty()) return;
    const QDir folder(ResultsFolder());
    for (const QString& name : folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray body = file.readAll();
        try {
            auto list = DiscoveryJsonContext::Default().Read<std::vector<DiscoveryResultDto>>(
                std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
            // The key comes from the file name less its five characters ".json", so a renamed file
            // would be filed under another key, and the next store for its market would not
            // replace it.
            stored_[name.chopped(5).toStdString()] = std::move(list);
        } catch (const std::exception&) {
            std::fprintf(stderr, "tavlin-discovery-service: skipped the unreadable results file %s\n",
                         name.toUtf8().constData());
        }
    }
}

std::vector<DiscoveryResultDto> DiscoveryRunService::Results(const std::optional<std::string>& symbol,
                                                             TavlinExchange exchange, TavlinMarket market) const {
    std::vector<DiscoveryResultDto> list;
    std::lock_guard lock(mutex_);
    for (const auto& [key, results] : stored_) {
        for (const DiscoveryResultDto& result : results) {
            // Exchange and market count only together with a symbol.
            if (symbol && !(SameText(result.Symbol, *symbol) && result.Exchange == exchange && result.Market == market))
                continue;
            // Copied, so the caller can use the list after the lock is gone, while a run replaces
            // or a request clears the originals.
            list.push_back(result);
        }
    }
    return list;
}

}  // namespace tavlin::devdiscovery
