// The window layout's stored form, without a window: the keys and texts written, what stored texts read
// as (users' existing values among them), and a store that fails.
#include "desktop/Views/MainWindow/features/shell/WindowLayoutStore.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "tavlin_testing/CapturedLog.h"
#include "tavlin_testing/InMemoryLocalStorage.h"

namespace tavlin::testing {
namespace {

const std::string Server = "https://api.example.test";
using Flags = WindowLayoutStore::SectionFlags;
using Heights = WindowLayoutStore::SectionHeights;

TEST(WindowLayoutStoreTest, EachSaveWritesOneServerScopedKeyInItsTextForm) {
    struct Case {
        const char* Name;
        std::function<void(WindowLayoutStore&)> Save;
        const char* Key;
        const char* Value;
    };
    const Case cases[] = {
        {"library open", [](WindowLayoutStore& s) { s.SaveLibraryOpen(true); }, "library_open::", "1"},
        {"library closed", [](WindowLayoutStore& s) { s.SaveLibraryOpen(false); }, "library_open::", "0"},
        {"portfolio not chosen is left out",
         [](WindowLayoutStore& s) {
             s.SaveCollapsedSections({true, false, std::nullopt, false});
         },
         "library_collapsed::", "watch=1,strategy=0,discovery=0"},
        {"portfolio chosen comes last",
         [](WindowLayoutStore& s) {
             s.SaveCollapsedSections({false, true, true, true});
         },
         "library_collapsed::", "watch=0,strategy=1,discovery=1,portfolio=1"},
        {"sections without a value are written expanded",
         [](WindowLayoutStore& s) {
             s.SaveCollapsedSections({std::nullopt, std::nullopt, false, std::nullopt});
         },
         "library_collapsed::", "watch=0,strategy=0,discovery=0,portfolio=0"},
        {"heights with at most one decimal",
         [](WindowLayoutStore& s) {
             s.SaveSectionHeights({1, 250.46, 99.95, 0});
         },
         "library_sections::", "1,250.5,100,0"},
        {"width as a whole number", [](WindowLayoutStore& s) { s.SaveLibraryWidth(299.5); }, "library_width::", "300"},
        {"width rounds down below one half", [](WindowLayoutStore& s) { s.SaveLibraryWidth(240.4); },
         "library_width::", "240"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        InMemoryLocalStorage storage;
        WindowLayoutStore store(storage, Server);
        c.Save(store);
        ASSERT_EQ(storage.Writes(), std::vector<std::string>{c.Key + Server});
        EXPECT_EQ(storage.Get(c.Key + Server, "<none>"), c.Value);
    }
}

TEST(WindowLayoutStoreTest, StoredTextsReadAsTheWindowHasAlwaysReadThem) {
    struct Case {
        const char* Name;
        const char* Open;
        const char* Collapsed;
        const char* Sections;
        const char* Width;
        bool ExpectClosed;
        Flags ExpectCollapsed;
        std::optional<Heights> ExpectHeights;
        std::optional<double> ExpectWidth;
    };
    const Case cases[] = {
        {"nothing stored", nullptr, nullptr, nullptr, nullptr, false, {}, std::nullopt, std::nullopt},
        {"open", "1", nullptr, nullptr, nullptr, false, {}, std::nullopt, std::nullopt},
        {"only exactly 0 closes", "false", nullptr, nullptr, nullptr, false, {}, std::nullopt, std::nullopt},
        {"closed", "0", nullptr, nullptr, nullptr, true, {}, std::nullopt, std::nullopt},
        {"as the window writes it",
         nullptr,
         "watch=1,strategy=0,discovery=0,portfolio=1",
         nullptr,
         nullptr,
         false,
         {true, false, true, false},
         std::nullopt,
         std::nullopt},
        {"without the portfolio entry",
         nullptr,
         "watch=0,strategy=1,discovery=1",
         nullptr,
         nullptr,
         false,
         {false, true, std::nullopt, true},
         std::nullopt,
         std::nullopt},
        {"entries without one =, unknown names, other flags",
         nullptr,
         "watch,=1,strategy=1=1,tide=1,discovery=yes",
         nullptr,
         nullptr,
         false,
         {std::nullopt, std::nullopt, std::nullopt, false},
         std::nullopt,
         std::nullopt},
        {"a name given twice takes its last value",
         nullptr,
         "watch=1,watch=0",
         nullptr,
         nullptr,
         false,
         {false, std::nullopt, std::nullopt, std::nullopt},
         std::nullopt,
         std::nullopt},
        {"four heights",
         nullptr,
         nullptr,
         "300,100,100.5,1",
         nullptr,
         false,
         {},
         Heights{300, 100, 100.5, 1},
         std::nullopt},
        {"spaces and exponents are numbers",
         nullptr,
         nullptr,
         " 2 ,1e2,+3,4.",
         nullptr,
         false,
         {},
         Heights{2, 100, 3, 4},
         std::nullopt},
        {"three heights are ignored as a whole",
         nullptr,
         nullptr,
         "300,100,100",
         nullptr,
         false,
         {},
         std::nullopt,
         std::nullopt},
        {"five heights are ignored as a whole",
         nullptr,
         nullptr,
         "1,1,1,1,1",
         nullptr,
         false,
         {},
         std::nullopt,
         std::nullopt},
        {"bad heights are skipped one by one",
         nullptr,
         nullptr,
         "abc,-5,0,250.5",
         nullptr,
         false,
         {},
         Heights{std::nullopt, std::nullopt, std::nullopt, 250.5},
         std::nullopt},
        {"heights past any screen, and not numbers",
         nullptr,
         nullptr,
         "1e300,inf,nan,10000",
         nullptr,
         false,
         {},
         Heights{std::nullopt, std::nullopt, std::nullopt, 10000},
         std::nullopt},
        {"a width", nullptr, nullptr, nullptr, "320", false, {}, std::nullopt, 320},
        {"the narrowest width", nullptr, nullptr, nullptr, "170", false, {}, std::nullopt, 170},
        {"a width below the minimum", nullptr, nullptr, nullptr, "169.9", false, {}, std::nullopt, std::nullopt},
        {"a width past any screen", nullptr, nullptr, nullptr, "10001", false, {}, std::nullopt, std::nullopt},
        {"a width that is not a number", nullptr, nullptr, nullptr, "wide", false, {}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        InMemoryLocalStorage storage;
        const auto put = [&](const char* literal, const char* value) {
            if (value != nullptr) {
                storage.Set(literal + Server, value);
            }
        };
        put("library_open::", c.Open);
        put("library_collapsed::", c.Collapsed);
        put("library_sections::", c.Sections);
        put("library_width::", c.Width);
        const WindowLayoutStore store(storage, Server);
        EXPECT_EQ(store.LibraryClosed(), c.ExpectClosed);
        EXPECT_EQ(store.ReadCollapsedSections(), c.ExpectCollapsed);
        EXPECT_EQ(store.ReadSectionHeights(), c.ExpectHeights);
        EXPECT_EQ(store.ReadLibraryWidth(), c.ExpectWidth);
    }
}

TEST(WindowLayoutStoreTest, EachServerReadsOnlyItsOwnValues) {
    InMemoryLocalStorage storage;
    WindowLayoutStore here(storage, Server);
    WindowLayoutStore there(storage, "http://127.0.0.1:5080");
    there.SaveLibraryOpen(false);
    there.SaveLibraryWidth(300);
    EXPECT_EQ(there.ServerKey("library_open::"), "library_open::http://127.0.0.1:5080");
    EXPECT_FALSE(here.LibraryClosed());
    EXPECT_EQ(here.ReadLibraryWidth(), std::nullopt);
    EXPECT_TRUE(there.LibraryClosed());
    EXPECT_EQ(there.ReadLibraryWidth(), 300);
}

// A store whose every read and write fails, as a broken database would.
class BrokenStorage : public ILocalStorageService {
public:
    void Set(const std::string&, const std::optional<std::string>&) override { throw std::runtime_error("disk full"); }
    std::string Get(const std::string&, const std::string&) const override {
        throw std::runtime_error("database is locked");
    }
};

TEST(WindowLayoutStoreTest, AFailingStoreIsLoggedAndReadsAsNothingStored) {
    BrokenStorage broken;
    auto [log, logger] = CapturedLog::Make("MainWindow");
    WindowLayoutStore store(broken, Server, logger);
    EXPECT_NO_THROW(store.SaveLibraryOpen(false));
    EXPECT_NO_THROW(store.SaveCollapsedSections({true, true, true, true}));
    EXPECT_NO_THROW(store.SaveSectionHeights({1, 2, 3, 4}));
    EXPECT_NO_THROW(store.SaveLibraryWidth(300));
    EXPECT_EQ(log->Count(LogLevel::Warning, "could not store"), 4u);
    EXPECT_EQ(log->Count(LogLevel::Warning, "library_width::" + Server), 1u);

    EXPECT_FALSE(store.LibraryClosed());
    EXPECT_EQ(store.ReadCollapsedSections(), Flags{});
    EXPECT_EQ(store.ReadSectionHeights(), std::nullopt);
    EXPECT_EQ(store.ReadLibraryWidth(), std::nullopt);
    EXPECT_EQ(log->Count(LogLevel::Warning, "could not read"), 4u);
}

}  // namespace
}  // namespace tavlin::testing
