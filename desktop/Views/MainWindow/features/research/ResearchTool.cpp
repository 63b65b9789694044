/*
 * Holds the fixed catalog of research tools and looks them up by key. The catalog is built on
 * first use and then shared by every caller, so pointers and references into it stay valid while
 * the program runs. Lookups walk it in order, which is also the order the entries are written in.
 */
#include "desktop/Views/MainWindow/features/research/ResearchTool.h"

namespace tavlin {

namespace {

// The lines sit behind a shared pointer, so copying a tool copies the pointer and not the text.
// Copies therefore compare equal, while two separate calls with the same words would give tools
// that compare unequal. The literals are read as UTF-8 because some contain dashes outside ASCII.
std::shared_ptr<const QStringList> Lines(std::initializer_list<const char*> lines) {
    auto list = std::make_shared<QStringList>();
    for (const char* line : lines) list->push_back(QString::fromUtf8(line));
    return list;
}

// Inside Lines, a comma ends an explainer line, and literals with no comma between them join into
// one. "compare" has three literals but two lines; a dropped comma would silently merge two lines.
std::vector<ResearchTool> BuildTools() {
    return {
        {"opt", QStringLiteral("Optimize Sweep"),
         QString::fromUtf8("Find the best stop-loss, take-profit and settings for this strategy."),
         Lines({"It runs your strategy once for every combination in your ranges and ranks them.",
                "Look for a plateau — a wide band of settings that all do well. That's more trustworthy than one "
                "sharp peak, which is often luck.",
                "Click a row to put its settings on your strategy."})},
        {"wf", QStringLiteral("Walk-Forward"),
         QString::fromUtf8("Check that the best settings hold up on candles they weren't picked on — not just luck."),
         Lines({"It checks whether the best settings are real or just luck.",
                "1. It sweeps your parameter ranges on the first 70% of the chart's candles.",
                "2. It picks the winner automatically by your objective — set before it runs, so nothing later can "
                "sway the choice.",
                "3. It tests only that winner on the last 30%, which played no part in choosing it.",
                "Pass: it held up on candles it never saw. Mixed: still positive, but much weaker. Fail: the \"best\" "
                "settings mostly fit the past.",
                "Use Optimize Sweep to explore the ranges and see the whole picture; use Walk-Forward to check the "
                "result isn't overfit."})},
        {"compare", QStringLiteral("Compare Strategies"),
         QString::fromUtf8("Overlay up to four strategies' equity curves and metrics side by side."),
         Lines({"It runs up to three saved strategies alongside the open one, over the same dates as the chart, so "
                "their results are directly comparable.",
                "Hover a strategy you've added to remove it."})},
        {"search", QStringLiteral("Condition Search"),
         QString::fromUtf8("Test over a hundred indicator conditions to find better entries and exits."),
         Lines({"It tries every indicator condition in the catalog in one slot — entry or exit — keeping the rest of "
                "your strategy fixed, and ranks how each would have done.",
                "Click a row to put that condition into your strategy.",
                "A top result is a lead to test, not proof — check it with Walk-Forward."})},
    };
}

}  // namespace

const std::vector<ResearchTool>& ResearchTool::All() {
    static const std::vector<ResearchTool> tools = BuildTools();
    return tools;
}

// The match is exact and case-sensitive: "wf" finds the second entry, "WF" finds nothing. The
// pointer belongs to the catalog, so callers must not delete it.
const ResearchTool* ResearchTool::Find(const std::string& key) {
    for (const ResearchTool& tool : All()) {
        if (tool.Key == key) return &tool;
    }
    return nullptr;
}

}  // namespace tavlin
