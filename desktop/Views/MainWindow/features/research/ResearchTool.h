#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tavlin {

// One research tool of the drawer: its key (also the key of its tab in the bottom panel), the name on
// its card, the drawer header and the research tab, the line under the name and the explainer's lines.
// Two tools are equal when their texts are and they share one list of explainer lines.
struct ResearchTool {
    std::string Key;
    QString Name;
    QString Description;
    std::shared_ptr<const QStringList> Explainer;

    bool operator==(const ResearchTool& other) const {
        return Key == other.Key && Name == other.Name && Description == other.Description &&
               Explainer == other.Explainer;
    }

    // The four tools in the order of the cards and of the research tab's menu: "opt", "wf", "compare",
    // "search". Built once.
    static const std::vector<ResearchTool>& All();
    // The tool of the key, or none.
    static const ResearchTool* Find(const std::string& key);
    static bool IsTool(const std::string& key) { return Find(key) != nullptr; }
};

}  // namespace tavlin
