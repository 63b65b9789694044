#include "client_core/account/WorkspaceState.h"

#include <gtest/gtest.h>

namespace tavlin::testing {
namespace {

TEST(WorkspaceStateTest, SetModeKeepsOnlyPanelsThatBelongToTheMode) {
    struct Case {
        int from;
        std::string selected;
        int to;
        bool changed;
        std::string after;
    };
    const Case cases[] = {
        {1, "trades", 0, true, "stats"},  {0, "stats", 0, false, "stats"},     {2, "portfolio", 2, false, "portfolio"},
        {0, "stats", 1, true, "results"}, {1, "custom", 2, true, "portfolio"}, {1, "custom", 1, false, "custom"},
        {0, "tools", 1, false, "tools"},  {3, "discovery", 0, true, "stats"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected + " " + std::to_string(c.from) + "->" + std::to_string(c.to));
        WorkspaceState state;
        state.Mode = c.from;
        state.SelectedPanel = c.selected;
        EXPECT_EQ(state.SetMode(c.to), c.changed);
        EXPECT_EQ(state.SelectedPanel, c.after);
    }
}

TEST(WorkspaceStateTest, ToolTabsAutoOpenAndDrawerSizes) {
    WorkspaceState state;
    state.SelectPanel("wf");
    EXPECT_EQ(state.SelectedPanel, "tools");
    EXPECT_EQ(state.ActiveToolTab([](const std::string&) { return true; }), "wf");
    EXPECT_EQ(state.ActiveToolTab([](const std::string&) { return false; }), std::nullopt);
    EXPECT_FALSE(state.ClearToolTab("wf", false));
    EXPECT_TRUE(state.ClearToolTab("wf", true));

    state.PanelSize = 1;
    state.Mode = 2;
    EXPECT_FALSE(state.ConsumeAutoOpen());
    EXPECT_EQ(state.PanelSize, 1);
    state.Mode = 1;
    EXPECT_TRUE(state.ConsumeAutoOpen());
    EXPECT_EQ(state.PanelSize, 0);

    EXPECT_EQ(WorkspaceState::ParseDrawerSize("Max"), 0);
    EXPECT_EQ(WorkspaceState::ParseDrawerSize("max"), 2);
    EXPECT_EQ(WorkspaceState::ParseDrawerSize(std::nullopt), 0);
    EXPECT_EQ(WorkspaceState::DrawerSizeName(7), "normal");
    EXPECT_EQ(WorkspaceState::DrawerSizeName(1), "min");
}

}  // namespace
}  // namespace tavlin::testing
