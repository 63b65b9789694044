/*
 * Keeps each account's sync items in memory and answers pulls, pushes and removals on them. Every
 * accepted item takes the account's next revision, and a pull returns the items above the revision
 * the client names, page by page. Pull and Push each use up one queued script per well-formed
 * call, which can replace the answer, delay it or, for a push, drop it after the changes are
 * stored. The mutex guards the accounts, scripts and counters, so the inspection methods can be
 * called while requests are served.
 */
#include "devserver/routes/SyncRoutes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QUrlQuery>
#include <algorithm>

#include "api_contracts/registry/ApiJsonContext.h"
#include "api_contracts/sync/SyncPullResponse.h"
#include "api_contracts/sync/SyncPushRequest.h"
#include "api_contracts/sync/SyncPushResponse.h"

namespace tavlin::devserver {

namespace {
// The separator keeps pairs apart that would otherwise join alike: "ab" with "c" and "a" with "bc"
// would both give "abc".
std::string IdOf(const SyncItemDto& item) { return item.Kind + '\x1f' + item.Key; }

QByteArray Bytes(const std::string& text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }
}  // namespace

// Without a resolver, accounts are told apart by BearerOf.
SyncRoutes::SyncRoutes(HttpServer& server, AccountResolver resolver)
    : resolver_(resolver ? std::move(resolver) : AccountResolver(&SyncRoutes::BearerOf)) {
    server.Route("GET", "/api/sync").Respond([this](const RecordedRequest& r) { return Pull(r); });
    server.Route("POST", "/api/sync").Respond([this](const RecordedRequest& r) { return Push(r); });
    server.Route("DELETE", "/api/sync/{kind}").Respond([this](const RecordedRequest& r) { return Remove(r); });
}

std::string SyncRoutes::BearerOf(const RecordedRequest& request) {
    const auto bearer = request.BearerToken();
    if (!bearer) {
        return {};
    }
    const QByteArray token = *bearer;
    // An access token of AuthRoutes is a JWT that changes with every refresh: its subject names the account.
    const QList<QByteArray> parts = token.split('.');
    // The middle of a JWT's three parts holds the claims, in base64url without padding. If they do
    // not parse or carry no text "sub", the whole token serves as the account name, as it does for
    // a plain token.
    if (parts.size() == 3) {
        const QByteArray claims =
            QByteArray::fromBase64(parts[1], QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        const QJsonValue subject = QJsonDocument::fromJson(claims).object().value("sub");
        if (subject.isString()) {
            return subject.toString().toStdString();
        }
    }
    return token.toStdString();
}

void SyncRoutes::AnswerNext(Call call, ScriptedResponse response) {
    std::lock_guard lock(mutex_);
    // Scripts of one call kind queue up and each serves a single call: AnswerNext followed by
    // DelayNext replaces the next answer and delays the one after it, rather than delaying the
    // replacement.
    scripts_[call].push_back(Script{std::move(response), false, {}});
}

void SyncRoutes::DropAfterNextPush() {
    std::lock_guard lock(mutex_);
    // The push is applied in full and only its answer is lost, so the client cannot tell whether
    // its items arrived.
    scripts_[Call::Push].push_back(Script{std::nullopt, true, {}});
}

void SyncRoutes::DelayNext(Call call, std::chrono::milliseconds delay) {
    std::lock_guard lock(mutex_);
    scripts_[call].push_back(Script{std::nullopt, false, delay});
}

void SyncRoutes::ClearScripts() {
    std::lock_guard lock(mutex_);
    scripts_.clear();
}

// Takes no lock itself; Pull and Push call it with mutex_ held.
std::optional<SyncRoutes::Script> SyncRoutes::TakeScript(Call call) {
    auto& queue = scripts_[call];
    if (queue.empty()) {
        return std::nullopt;
    }
    std::optional<Script> script(std::move(queue.front()));
    queue.pop_front();
    return script;
}

void SyncRoutes::SetPageSize(std::size_t size) {
    std::lock_guard lock(mutex_);
    // Pull reads the last item of a cut page, so a page must hold at least one.
    pageSize_ = std::max<std::size_t>(size, 1);
}

std::vector<SyncItemDto> SyncRoutes::Items(const std::string& account) const {
    std::lock_guard lock(mutex_);
    std::vector<SyncItemDto> items;
    if (const auto it = accounts_.find(account); it != accounts_.end()) {
        for (const auto& [id, item] : it->second.Items) {
            items.push_back(item);
        }
    }
    return items;
}

std::int64_t SyncRoutes::Revision(const std::string& account) const {
    std::lock_guard lock(mutex_);
    // Looked up with find, so asking about an unknown account does not create it.
    const auto it = accounts_.find(account);
    return it == accounts_.end() ? 0 : it->second.Rev;
}

int SyncRoutes::PushCalls() const {
    std::lock_guard lock(mutex_);
    return pushCalls_;
}

std::vector<std::size_t> SyncRoutes::PushBatchSizes() const {
    std::lock_guard lock(mutex_);
    return batchSizes_;
}

int SyncRoutes::PullCalls() const {
    std::lock_guard lock(mutex_);
    return pullCalls_;
}

ScriptedResponse SyncRoutes::Pull(const RecordedRequest& request) {
    const QUrlQuery query(QString::fromUtf8(request.Query));
    bool ok = false;
    const std::int64_t since = query.queryItemValue("since").toLongLong(&ok);
    // A missing or malformed since is turned away before the call is counted or a script is used
    // up.
    if (!ok) {
        return ScriptedResponse::Error(400, "since must be a number");
    }
    std::lock_guard lock(mutex_);
    ++pullCalls_;
    const auto script = TakeScript(Call::Pull);
    if (script && script->Instead) {
        return *script->Instead;
    }
    Account& account = accounts_[resolver_(request)];
    std::vector<SyncItemDto> changed;
    for (const auto& [id, item] : account.Items) {
        if (item.Rev > since) {
            changed.push_back(item);
        }
    }
    // The cut below needs revision order: the last item's revision becomes the client's next
    // since, and an unsorted page would make it skip items.
    std::sort(changed.begin(), changed.end(), [](const auto& a, const auto& b) { return a.Rev < b.Rev; });
    SyncPullResponse answer;
    answer.HasMore = changed.size() > pageSize_;
    if (answer.HasMore) {
        changed.resize(pageSize_);
        // With a page size of 2 and revisions 3, 5 and 9, since=0 returns 3 and 5 with Rev 5 and
        // HasMore; since=5 then returns 9 and the account's own revision.
        answer.Rev = changed.back().Rev;
    } else {
        // Never below since, so a client's position does not move backwards.
        answer.Rev = std::max(since, account.Rev);
    }
    answer.Items = std::move(changed);
    ScriptedResponse response = ScriptedResponse::Json(Bytes(ApiJsonContext::Write(answer)));
    if (script) {
        response.Delay = script->Delay;
    }
    return response;
}

ScriptedResponse SyncRoutes::Push(const RecordedRequest& request) {
    SyncPushRequest body;
    try {
        // Parsed before the lock is taken; a body that cannot be read is not counted and leaves
        // the scripts alone.
        body = ApiJsonContext::Read<SyncPushRequest>(std::string_view(request.Body.constData(), request.Body.size()));
    } catch (const std::exception& error) {
        return ScriptedResponse::Error(400, error.what());
    }
    std::lock_guard lock(mutex_);
    ++pushCalls_;
    const auto script = TakeScript(Call::Push);
    if (script && script->Instead) {
        return *script->Instead;
    }
    const std::string accountName = resolver_(request);
    Account& account = accounts_[accountName];
    SyncPushResponse answer;
    answer.Rejected = std::vector<SyncItemDto>();
    const auto& items = body.Items ? *body.Items : std::vector<SyncItemDto>();
    // Only pushes that reach the store are recorded here, so a push with a replaced answer raises
    // pushCalls_ but adds no batch size.
    batchSizes_.push_back(items.size());
    for (SyncItemDto item : items) {
        const std::string id = IdOf(item);
        const auto existing = account.Items.find(id);
        // The later UpdatedAt wins and a tie goes to the incoming item. With 200 stored, 150 is
        // rejected and the client gets the stored copy back, while 200 or 250 overwrites it. A
        // pushed item sent again after a dropped answer is therefore accepted, under a new
        // revision.
        if (existing != account.Items.end() && existing->second.UpdatedAt.Ticks() > item.UpdatedAt.Ticks()) {
            answer.Rejected->push_back(existing->second);
            continue;
        }
        // A deleted item stays in the store without its payload, so other devices learn of the
        // deletion on their next pull.
        if (item.Deleted) {
            item.Payload.clear();
        }
        item.Rev = ++account.Rev;
        account.Items[id] = std::move(item);
    }
    answer.Rev = account.Rev;
    // Called once per push, and only if at least one item was accepted. It runs with mutex_ held.
    if (onChanged_ && answer.Rejected->size() < items.size()) onChanged_(accountName);
    // Comes after the store and the notification, so other devices can see the changes although
    // this client gets no answer.
    if (script && script->DropAfter) {
        return ScriptedResponse::Dropped();
    }
    ScriptedResponse response = ScriptedResponse::Json(Bytes(ApiJsonContext::Write(answer)));
    if (script) {
        response.Delay = script->Delay;
    }
    return response;
}

ScriptedResponse SyncRoutes::Remove(const RecordedRequest& request) {
    const QByteArray encoded = request.Path.mid(request.Path.lastIndexOf('/') + 1);
    // The kind arrives percent-encoded: "a%20b" stands for "a b".
    const std::string kind = QUrl::fromPercentEncoding(encoded).toStdString();
    std::lock_guard lock(mutex_);
    const std::string accountName = resolver_(request);
    Account& account = accounts_[accountName];
    // The server's copies go outright: other devices keep theirs, since the switch travels with them.
    if (std::erase_if(account.Items, [&](const auto& entry) { return entry.second.Kind == kind; }) > 0 && onChanged_) {
        // Told only when something was erased. The account's revision stays as it is, so later
        // pushes keep numbering upwards from it.
        onChanged_(accountName);
    }
    // The answer is the same when no item had this kind, so repeating the call does no harm.
    return ScriptedResponse::WithStatus(204);
}

}  // namespace tavlin::devserver
