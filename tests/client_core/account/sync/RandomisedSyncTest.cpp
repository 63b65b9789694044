#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

#include "SyncClient.h"
#include "client_core/account/SavedItemStore.h"

namespace tavlin::testing {
namespace {

std::map<std::string, std::string> Library(IAccountItemStore& store) {
    std::map<std::string, std::string> byId;
    for (const auto& s : SavedItemStore::LoadStrategies(store)) byId[s.Id] = s.Name;
    return byId;
}

// Two devices edit, remove, fail and synchronise in a seeded random order; once the failures stop and
// both have synchronised, they hold the same library, nothing is left to push, and every strategy
// that was saved and never removed exists on both.
void RunScenario(unsigned seed, int steps) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    TempFolder folder;
    TestServer server;
    devserver::SyncRoutes routes(server);
    routes.SetPageSize(3);  // pulls page, too
    const Uuid trader = Uuid::NewRandom();
    SyncClient laptop(server, folder.Path() / "laptop", ManualTimings());
    SyncClient desktop(server, folder.Path() / "desktop", ManualTimings());
    laptop.session->SignIn(trader);
    desktop.session->SignIn(trader);
    laptop.SyncNow();
    RunTask(laptop.sync->SetSyncStrategiesAndPortfoliosAsync(true));
    desktop.SyncNow();
    SyncClient* clients[] = {&laptop, &desktop};

    std::mt19937 random(seed);
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::set<std::string> saved;
    std::set<std::string> removed;
    for (int step = 0; step < steps; ++step) {
        SyncClient& client = *clients[pick(2)];
        const std::string id = "s" + std::to_string(pick(12));
        switch (pick(10)) {
            case 0:
            case 1:
            case 2: {  // edit or add
                auto library = SavedItemStore::LoadStrategies(client.Store());
                std::erase_if(library, [&](const SavedStrategy& s) { return s.Id == id; });
                SavedStrategy s;
                s.Id = id;
                s.Name = "step " + std::to_string(step);
                s.StrategyJson = "{}";
                s.Timeframe = TavlinTimeframe::OneHour();
                s.SavedAtUtc = DateTime::Utc(2026, 1, 1);
                library.push_back(s);
                SavedItemStore::SaveStrategies(client.Store(), library);
                saved.insert(id);
                break;
            }
            case 3: {  // remove
                auto library = SavedItemStore::LoadStrategies(client.Store());
                if (std::erase_if(library, [&](const SavedStrategy& s) { return s.Id == id; }) > 0) {
                    SavedItemStore::SaveStrategies(client.Store(), library);
                    removed.insert(id);
                }
                break;
            }
            case 4: {  // the next call fails in one of several ways
                switch (pick(4)) {
                    case 0:
                        routes.AnswerNext(devserver::SyncRoutes::Call::Pull, ScriptedResponse::Error(503, "busy"));
                        break;
                    case 1:
                        routes.AnswerNext(devserver::SyncRoutes::Call::Push, ScriptedResponse::Error(500, "down"));
                        break;
                    case 2:
                        routes.AnswerNext(devserver::SyncRoutes::Call::Pull, ScriptedResponse::Dropped());
                        routes.AnswerNext(devserver::SyncRoutes::Call::Pull, ScriptedResponse::Dropped());
                        break;
                    default:
                        routes.DropAfterNextPush();
                        routes.DropAfterNextPush();
                        break;
                }
                break;
            }
            default: client.SyncNow(); break;
        }
    }

    routes.ClearScripts();
    for (int round = 0; round < 2; ++round) {
        laptop.SyncNow();
        desktop.SyncNow();
    }
    EXPECT_EQ(laptop.sync->LastError(), std::nullopt);
    EXPECT_EQ(desktop.sync->LastError(), std::nullopt);
    const auto onLaptop = Library(laptop.Store());
    EXPECT_EQ(onLaptop, Library(desktop.Store()));
    EXPECT_TRUE(laptop.Store().GetDirty({"strategy", "settings"}).empty());
    EXPECT_TRUE(desktop.Store().GetDirty({"strategy", "settings"}).empty());
    for (const auto& id : saved) {
        if (removed.count(id) == 0) {
            EXPECT_EQ(onLaptop.count(id), 1u) << id << " was never removed";
        }
    }
}

TEST(RandomisedSyncTest, TwoDevicesConvergeAndKeepEveryStrategyThatWasNeverRemoved) {
    for (const unsigned seed : {1u, 20261226u, 7u}) {
        RunScenario(seed, 160);
    }
}

}  // namespace
}  // namespace tavlin::testing
