// The discovery drawer's stored access, without a window: the keys and texts written, what stored texts
// read as, two servers kept apart, and a store that fails.
#include "desktop/Views/MainWindow/features/discovery/DiscoveryAccessStore.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tavlin_testing/CapturedLog.h"
#include "tavlin_testing/InMemoryLocalStorage.h"

namespace tavlin::testing {
namespace {

// Runs DiscoveryAccessStore over an in-memory storage and then over one that throws, checking both
// the raw texts under its keys and the values it reads back. A key is a field name, "::" and the
// server address, which is how several servers share one storage. Each test builds its own
// storage, so nothing carries over.
const std::string Server = "https://api.example.test";

TEST(DiscoveryAccessStoreTest, SavesWriteTheServerScopedKeysInTheirTextForm) {
    InMemoryLocalStorage storage;
    DiscoveryAccessStore store(storage, Server);
    // The leading spaces and the trailing tab are trimmed before the write, as the stored text
    // below shows.
    store.SaveEmail("  you@example.com\t");
    store.SaveBootstrapped(true);
    EXPECT_EQ(storage.Get("discovery_email::" + Server, "?"), "you@example.com");
    EXPECT_EQ(storage.Get("discovery_bootstrapped::" + Server, "?"), "1");
    store.SaveBootstrapped(false);
    EXPECT_EQ(storage.Get("discovery_bootstrapped::" + Server, "?"), "0");
    // Each save makes one write, in call order, and saving false writes "0" under the key instead
    // of removing it.
    EXPECT_EQ(storage.Writes(),
              (std::vector<std::string>{"discovery_email::" + Server, "discovery_bootstrapped::" + Server,
                                        "discovery_bootstrapped::" + Server}));
}

// The stored text is compared whole, with no trimming or number parsing, so " 1" and "01" both
// read as not authorized.
TEST(DiscoveryAccessStoreTest, OnlyExactlyOneReadsAsAuthorized) {
    const struct {
        const char* Stored;
        bool Authorized;
    } cases[] = {{"1", true}, {"0", false}, {"", false}, {" 1", false}, {"1 ", false}, {"true", false}, {"01", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Stored);
        InMemoryLocalStorage storage;
        storage.Set("discovery_bootstrapped::" + Server, c.Stored);
        EXPECT_EQ(DiscoveryAccessStore(storage, Server).Bootstrapped(), c.Authorized);
    }
    InMemoryLocalStorage empty;
    EXPECT_FALSE(DiscoveryAccessStore(empty, Server).Bootstrapped());
    EXPECT_EQ(DiscoveryAccessStore(empty, Server).Email(), "");
}

TEST(DiscoveryAccessStoreTest, EachServerKeepsItsOwnAccess) {
    InMemoryLocalStorage storage;
    DiscoveryAccessStore here(storage, Server);
    // Both stores use the same storage, so only the address inside the key keeps their values
    // apart.
    DiscoveryAccessStore there(storage, "http://localhost:5080");
    here.SaveEmail("a@example.com");
    here.SaveBootstrapped(true);
    EXPECT_EQ(there.Email(), "");
    EXPECT_FALSE(there.Bootstrapped());
    EXPECT_EQ(here.Email(), "a@example.com");
    EXPECT_TRUE(here.Bootstrapped());
}

// A store whose every read and write fails, as a broken database would.
class FailingAccessStorage : public ILocalStorageService {
public:
    void Set(const std::string&, const std::optional<std::string>&) override { throw std::runtime_error("disk full"); }
    std::string Get(const std::string&, const std::string&) const override {
        throw std::runtime_error("database is locked");
    }
};

TEST(DiscoveryAccessStoreTest, AFailingStoreIsLoggedAndReadsAsNothingStored) {
    FailingAccessStorage broken;
    auto [log, logger] = CapturedLog::Make("MainWindow");
    DiscoveryAccessStore store(broken, Server, logger);
    // A failed save must not throw into the caller; the logged warning is its only trace.
    EXPECT_NO_THROW(store.SaveEmail("you@example.com"));
    EXPECT_NO_THROW(store.SaveBootstrapped(true));
    EXPECT_EQ(log->Count(LogLevel::Warning, "could not store"), 2u);
    EXPECT_EQ(store.Email(), "");
    EXPECT_FALSE(store.Bootstrapped());
    // The warning names the key, so the failed e-mail read just before is not counted here.
    EXPECT_EQ(log->Count(LogLevel::Warning, "could not read discovery_bootstrapped::" + Server), 1u);
}

}  // namespace
}  // namespace tavlin::testing
