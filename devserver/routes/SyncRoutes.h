#pragma once

#include <QByteArray>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "api_contracts/sync/SyncItemDto.h"
#include "devserver/http/HttpServer.h"
#include "devserver/http/RecordedRequest.h"
#include "devserver/http/ScriptedResponse.h"

namespace tavlin::devserver {

// "/api/sync" as the server keeps it: per account, every item with the revision of its last change,
// removals kept as deleted items so that they reach other clients, a newer-time-wins rule on push
// (an older pushed copy is refused and the server's copy sent back), and paged pulls. The account of
// a request is the subject of its bearer JWT, or the token's text when it is no JWT, unless a
// resolver says otherwise.
//
//   HttpServer server;
//   SyncRoutes sync(server);
//   sync.SetPageSize(2);
class SyncRoutes {
public:
    using AccountResolver = std::function<std::string(const RecordedRequest&)>;

    enum class Call { Pull, Push };

    explicit SyncRoutes(HttpServer& server, AccountResolver resolver = {});

    // The next call of that kind gets this answer instead of being handled.
    void AnswerNext(Call call, ScriptedResponse response);
    // The next push is stored, then its connection is closed without an answer.
    void DropAfterNextPush();
    // The next call of that kind is handled, and its answer waits this long.
    void DelayNext(Call call, std::chrono::milliseconds delay);
    // Forgets every scripted answer, drop and delay still queued.
    void ClearScripts();

    // Called with the account whenever a push or a removal changed its items (what the user hub announces
    // as "SyncChanged"); under the routes' lock, so it must not call back into them.
    void OnChanged(std::function<void(const std::string& account)> changed) { onChanged_ = std::move(changed); }

    void SetPageSize(std::size_t size);
    // The account's items as the server holds them, removed ones included.
    std::vector<SyncItemDto> Items(const std::string& account) const;
    std::int64_t Revision(const std::string& account) const;
    int PushCalls() const;
    std::vector<std::size_t> PushBatchSizes() const;
    int PullCalls() const;

    static std::string BearerOf(const RecordedRequest& request);

private:
    struct Account {
        std::int64_t Rev = 0;
        std::map<std::string, SyncItemDto> Items;  // by kind and key
    };

    ScriptedResponse Pull(const RecordedRequest& request);
    ScriptedResponse Push(const RecordedRequest& request);
    ScriptedResponse Remove(const RecordedRequest& request);

    struct Script {
        std::optional<ScriptedResponse> Instead;
        bool DropAfter = false;
        std::chrono::milliseconds Delay{0};
    };
    std::optional<Script> TakeScript(Call call);

    AccountResolver resolver_;
    std::function<void(const std::string&)> onChanged_;
    std::map<Call, std::deque<Script>> scripts_;
    mutable std::mutex mutex_;
    std::map<std::string, Account> accounts_;
    std::size_t pageSize_ = 100;
    int pushCalls_ = 0;
    int pullCalls_ = 0;
    std::vector<std::size_t> batchSizes_;
};

}  // namespace tavlin::devserver
