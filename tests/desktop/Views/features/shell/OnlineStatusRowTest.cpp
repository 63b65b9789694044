// What the status bar shows for each connection state.
#include "desktop/Views/MainWindow/features/shell/OnlineStatusRow.h"

#include <gtest/gtest.h>

namespace tavlin::testing {
namespace {

// Each row gives the three inputs of OnlineStatusRow::For and the row expected from them. The
// value 42 belongs to no enumerator and must fall back to the look of Unknown, so an unexpected
// state still gives a usable row.
TEST(OnlineStatusRowTest, EachStateHasItsDotTextAndTooltip) {
    using enum ConnectionState;
    // Every tooltip ends with this line, so it is left out of the table and added in the
    // comparison.
    const std::string again = "\nClick to check again.";
    const std::string saved = "Your work is saved on this device and syncs when the connection is back.";
    struct Case {
        ConnectionState state;
        bool reconnecting;
        // Adds " (development)" right after the host name wherever the tooltip names the host.
        // Offline names none, so its text would not show the difference.
        bool local;
        const char* dot;
        const char* text;
        std::string tooltip;
    };
    const Case cases[] = {
        {Connected, false, false, "AccentGreen", "Connected", "Connected to api.tavlin.app"},
        {Connected, false, true, "AccentGreen", "Connected", "Connected to api.tavlin.app (development)"},
        {Connected, true, false, "Amber", "Reconnecting live data…",
         "Connected to api.tavlin.app, but live prices and candles are reconnecting. They'll resume by themselves."},
        {ServerUnreachable, false, false, "Amber", "Can't reach Tavlin",
         "Your internet is working, but the Tavlin server (api.tavlin.app) isn't responding. " + saved},
        // The live-data state is not read unless connected.
        {ServerUnreachable, true, true, "Amber", "Can't reach Tavlin",
         "Your internet is working, but the Tavlin server (api.tavlin.app (development)) isn't responding. " + saved},
        {Offline, true, false, "AccentRed", "Offline", "No internet connection. " + saved},
        {Unknown, true, false, "TextSecondary", "Checking…", "Checking the connection to api.tavlin.app"},
        {static_cast<ConnectionState>(42), false, true, "TextSecondary", "Checking…",
         "Checking the connection to api.tavlin.app (development)"},
    };
    for (const Case& c : cases) {
        const auto row = OnlineStatusRow::For(c.state, c.reconnecting, QStringLiteral("api.tavlin.app"), c.local);
        // Names the failing row, with the live-data flag added because several rows share a state.
        SCOPED_TRACE(std::string(ToString(c.state)) + (c.reconnecting ? " reconnecting" : ""));
        // The key is a C string, so its characters are compared and not the two addresses.
        EXPECT_STREQ(row.DotKey, c.dot);
        EXPECT_EQ(row.Text.toStdString(), c.text);
        EXPECT_EQ(row.Tooltip.toStdString(), c.tooltip + again);
    }
}

}  // namespace
}  // namespace tavlin::testing
