#include "client_core/account/NoticeBoard.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <map>

namespace tavlin::testing {
namespace {

class MemorySettings : public ILocalStorageService {
public:
    void Set(const std::string& key, const std::optional<std::string>& value) override {
        values[key] = value.value_or("");
    }
    std::string Get(const std::string& key, const std::string& fallback) const override {
        const auto it = values.find(key);
        return it == values.end() ? fallback : it->second;
    }
    std::map<std::string, std::string> values;
};

AppNotice Notice(const std::string& id) { return AppNotice{id, "Update", "A new version is ready.", "Install", false}; }

TEST(NoticeBoardTest, ANoticeReplacesItsGroupAndRepeatsAreIgnored) {
    MemorySettings settings;
    NoticeBoard board(settings);
    QSignalSpy changed(&board, &NoticeBoard::Changed);
    board.Set(Notice("update:1.2"));
    board.Set(Notice("update:1.3"));
    board.Set(Notice("update:1.3"));
    board.Set(Notice("terms"));
    EXPECT_EQ(changed.count(), 3);
    ASSERT_EQ(board.Notices().size(), 2u);
    EXPECT_EQ(board.Notices()[0].Id, "terms");
    EXPECT_EQ(board.Notices()[1].Id, "update:1.3");
    board.Clear("update:1.3");
    EXPECT_EQ(board.Notices().size(), 2u);
    board.Clear("update");
    EXPECT_EQ(board.Notices().size(), 1u);
    EXPECT_EQ(changed.count(), 4);
}

TEST(NoticeBoardTest, TheSeenSetKeepsTheNewestFifty) {
    MemorySettings settings;
    std::string seen;
    for (int i = 0; i < 49; ++i) seen += (i ? "\n" : "") + std::string("old:") + std::to_string(i);
    settings.values[NoticeBoard::SeenKey] = seen;
    NoticeBoard board(settings);
    board.Set(Notice("a"));
    board.Set(Notice("b"));
    board.Set(Notice("c"));
    EXPECT_EQ(board.NewCount(), 3);
    board.MarkAllSeen();
    EXPECT_EQ(board.NewCount(), 0);
    const std::string stored = settings.values[NoticeBoard::SeenKey];
    EXPECT_EQ(std::count(stored.begin(), stored.end(), '\n'), 49);
    EXPECT_EQ(stored.rfind("old:2\n", 0), 0u);  // old:0 and old:1 dropped
    board.Set(Notice("update:2"));
    EXPECT_EQ(board.NewCount(), 1);
}

}  // namespace
}  // namespace tavlin::testing
