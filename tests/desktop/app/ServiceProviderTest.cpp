/*
 * Pins down when the service container runs its factories: not at registration, once for a shared
 * service, at each lookup for a per-lookup one, and not at all from IfMade. The factories count
 * their calls in captured local variables, and the tests compare those counts and the returned
 * pointers.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "desktop/app/ServiceProvider.h"

namespace tavlin::testing {
namespace {

struct Clock {
    int Id;
};
struct Api {
    std::shared_ptr<Clock> UsedClock;
};
struct Unregistered {};

TEST(ServiceProviderTest, SharedServicesAreMadeOnceOnFirstLookupAndPerLookupOnesEachTime) {
    ServiceProvider provider;
    int clocksMade = 0;
    int apisMade = 0;
    provider.Register<Clock>(ServiceLifetime::Shared, [&](ServiceProvider&) {
        ++clocksMade;
        return std::make_shared<Clock>(Clock{7});
    });
    provider.Register<Api>(ServiceLifetime::PerLookup, [&](ServiceProvider& p) {
        ++apisMade;
        // This lookup runs inside another service's factory, so Get has to allow a nested Get on
        // the same thread without blocking itself.
        return std::make_shared<Api>(Api{p.Get<Clock>()});
    });
    EXPECT_EQ(clocksMade, 0);

    const auto a = provider.Get<Api>();
    const auto b = provider.Get<Api>();
    EXPECT_NE(a, b);
    EXPECT_EQ(apisMade, 2);
    EXPECT_EQ(clocksMade, 1);
    EXPECT_EQ(a->UsedClock, b->UsedClock);
    EXPECT_EQ(provider.Get<Unregistered>(), nullptr);
    EXPECT_EQ(provider.LifetimeOf(typeid(Api)), ServiceLifetime::PerLookup);
    EXPECT_EQ(provider.LifetimeOf(typeid(Unregistered)), std::nullopt);
}

TEST(ServiceProviderTest, ConcurrentFirstLookupsShareOneInstance) {
    ServiceProvider provider;
    std::atomic<int> made{0};
    provider.Register<Clock>(ServiceLifetime::Shared, [&](ServiceProvider&) {
        ++made;
        return std::make_shared<Clock>(Clock{1});
    });
    std::vector<std::thread> threads;
    // Sized before the threads start, so that each one writes its own element and the vector never
    // reallocates under them.
    std::vector<std::shared_ptr<Clock>> seen(8);
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] { seen[i] = provider.Get<Clock>(); });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(made.load(), 1);
    for (const auto& s : seen) {
        EXPECT_EQ(s, seen[0]);
    }
}

TEST(ServiceProviderTest, IfMadeGivesOnlyWhatWasMadeAndMakesNothing) {
    ServiceProvider provider;
    int made = 0;
    provider.Register<Clock>(ServiceLifetime::Shared, [&](ServiceProvider&) {
        ++made;
        return std::make_shared<Clock>(Clock{7});
    });
    // Null for two different reasons: Clock is registered but not yet made, while int was never
    // registered.
    EXPECT_EQ(provider.IfMade<Clock>(), nullptr);
    EXPECT_EQ(provider.IfMade<int>(), nullptr);
    EXPECT_EQ(made, 0);
    const auto clock = provider.Get<Clock>();
    EXPECT_EQ(provider.IfMade<Clock>(), clock);
    EXPECT_EQ(made, 1);
}

}  // namespace
}  // namespace tavlin::testing
