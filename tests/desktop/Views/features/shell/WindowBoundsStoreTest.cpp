// The window's stored placement: what each stored text reads as, what a save writes, and a store that fails.
#include "desktop/Views/MainWindow/features/shell/WindowBoundsStore.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tavlin_testing/InMemoryLocalStorage.h"

namespace tavlin::testing {
namespace {

// Checks the stored window placement from both sides: raw texts put under "window_bounds" go
// through Load, and a saved record is compared with the raw text. Load answers with an empty
// optional whenever it has no usable record. BrokenStorage throws from both calls, so the last
// test can show that neither error reaches the caller.
class BrokenStorage : public InMemoryLocalStorage {
public:
    void Set(const std::string&, const std::optional<std::string>&) override { throw std::runtime_error("disk full"); }
    std::string Get(const std::string&, const std::string&) const override {
        throw std::runtime_error("database is locked");
    }
};

TEST(WindowBoundsStoreTest, StoredTextsReadAsTheirRecordOrNothing) {
    struct Case {
        const char* stored;  // nullptr: the key is missing
        std::optional<WindowBounds> read;
    };
    // One member of the wrong type, such as "wide" for W, discards the whole record and does not
    // fall back to a default. Negative positions are kept.
    const Case cases[] = {
        {nullptr, std::nullopt},
        {"", std::nullopt},
        {"null", std::nullopt},
        {"{not json", std::nullopt},
        {R"({"X":1,"Y":2,"W":"wide","H":4,"Maximized":false})", std::nullopt},
        {R"({"X":-1920,"Y":40,"W":1600,"H":900,"Maximized":true})", WindowBounds{-1920, 40, 1600, 900, true}},
        // Missing members take their defaults, unknown ones are skipped.
        {R"({"W":800,"H":600,"Extra":1})", WindowBounds{0, 0, 800, 600, false}},
    };
    for (const Case& c : cases) {
        InMemoryLocalStorage store;
        // A null pointer leaves the key unset, which is a different case from storing an empty
        // text.
        if (c.stored != nullptr) store.Set("window_bounds", std::string(c.stored));
        EXPECT_EQ(WindowBoundsStore(store).Load(), c.read) << (c.stored ? c.stored : "(missing)");
    }
}

TEST(WindowBoundsStoreTest, SaveWritesTheRecordsJsonInMemberOrder) {
    InMemoryLocalStorage store;
    WindowBoundsStore(store).Save({10, -20, 1280, 720, true});
    // Compared as exact text, so member order and spacing are part of the stored form.
    EXPECT_EQ(store.Get("window_bounds", ""), R"({"X":10,"Y":-20,"W":1280,"H":720,"Maximized":true})");
    EXPECT_EQ(ToString(WindowBounds{10, -20, 1280, 720, true}),
              "WindowBounds { X = 10, Y = -20, W = 1280, H = 720, Maximized = True }");
}

TEST(WindowBoundsStoreTest, AFailingStoreReadsAsNothingAndSavesNothing) {
    BrokenStorage store;
    WindowBoundsStore bounds(store);
    EXPECT_EQ(bounds.Load(), std::nullopt);
    EXPECT_NO_THROW(bounds.Save({1, 2, 800, 600, false}));
}

}  // namespace
}  // namespace tavlin::testing
