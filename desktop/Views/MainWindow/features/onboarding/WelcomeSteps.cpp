/*
 * Holds the texts of the welcome tour and turns a single step into readable text. The list is
 * built on the first call to All, and the same constant vector is returned by reference from then
 * on, so callers can index into it without copying. Position matters: the tour picks screens by
 * index, with the preferences at 1 and the first backtest at 4. ToString passes through
 * RecordTextBuilder in std::string, so the Qt strings are converted on the way in and back on the
 * way out.
 */
#include "desktop/Views/MainWindow/features/onboarding/WelcomeSteps.h"

#include <QStringList>

#include "core/records/RecordTextBuilder.h"

namespace tavlin {

QString WelcomeStep::ToString() const {
    QStringList points;
    // A step without points leaves this list empty, and the joined text below then comes out as
    // "[]".
    for (const auto& [heading, text] : Points) points << heading + QStringLiteral(": ") + text;
    RecordTextBuilder builder("WelcomeStep");
    builder.AddText("Title", Title.toStdString());
    builder.AddText("Lead", Lead.toStdString());
    // Joined as QString: GCC 12 warns falsely about std::string concatenations here.
    const std::string listed = (QLatin1Char('[') + points.join(QStringLiteral(", ")) + QLatin1Char(']')).toStdString();
    builder.AddText("Points", listed);
    return QString::fromStdString(builder.Str());
}

const std::vector<WelcomeStep>& WelcomeSteps::All() {
    // The lambda runs once, on first use, and the language makes that initialisation thread-safe.
    // The vector is const and lives until the program exits, so references into it stay valid
    // while the tour runs.
    static const std::vector<WelcomeStep> steps = [] {
        // The texts hold characters outside ASCII, such as the long dash, so they are decoded as
        // UTF-8 explicitly.
        const auto u = [](const char* text) { return QString::fromUtf8(text); };
        return std::vector<WelcomeStep>{
            {u("Welcome to Tavlin"),
             u("Build trading strategies and test them against years of real market data — see exactly how they "
               "would have done before you risk anything."),
             {{u("A quick tour"),
               u("Five short screens. Skip any time — it's under Getting Started in the account menu.")}}},
            {u("Make It Yours"), u("A few choices to start with. Change any of these later in Settings."), {}},
            {u("Your Workspace"),
             u("Everything sits around the chart."),
             {{u("Watchlist"),
               u("On the left, with your strategies and portfolios. We've added ten popular coins to start — click "
                 "one to chart it.")},
              {u("Timeframes"),
               u("Across the top of the chart. The arrow lists every timeframe; star the ones you use and they join "
                 "the row.")},
              {u("Results"), u("The panel under the chart shows a backtest's results, trades and monthly returns.")}}},
            {u("Research Tools"),
             u("When a strategy looks promising, three tools on the server test it harder than one backtest can."),
             {{u("Optimize"), u("Find the stop-loss, take-profit and settings that work best for your strategy.")},
              {u("Validate"), u("Walk-forward tests check that a strategy holds up on data it wasn't tuned on.")},
              {u("Discover"), u("Search over a hundred indicator conditions, and backtest whole portfolios.")}}},
            {u("Your First Backtest"),
             u("We've put a few example strategies in your Strategies list. Open one and it's backtested on the "
               "chart: entries and exits are marked, and the results appear below."),
             {{u("Try Golden Cross"), u("A classic: buy when the 50-period average crosses above the 200.")},
              {u("Then make it yours"),
               u("Change a condition, a stop-loss or the coin, and the backtest re-runs as you edit.")}}},
        };
    }();
    return steps;
}

}  // namespace tavlin
