#pragma once

#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include <QPointer>

class QWidget;

namespace tavlin {

class Border;
class MainWindow;
class StackPanel;
struct SavedStrategy;

// One saved strategy as the library, the pickers and the comparison show it: the coin, the label with its
// tags and timeframe, the strength bar with the return (or "Calculating results…" for an example being
// scored), and a delete icon for the edit mode. UI thread only.
struct StrategyCard {
    struct Options {
        std::function<void()> OnClick;
        bool EditMode = false;
        std::function<void()> OnDelete;
        bool Interactive = true;
        // Given, the card has a border, an unsaved-changes mark and the selected look while it is true.
        std::function<bool()> IsSelected;
        // Given, the delete icon is muted, wears this tooltip and shows while the pointer is over the card.
        std::optional<QString> DeleteTooltip;
        // Where the unsaved-changes mark is recorded under the strategy's id (with IsSelected).
        std::map<std::string, QPointer<QWidget>>* UnsavedDots = nullptr;
    };

    static Border* BuildStrategyCard(MainWindow& window, const SavedStrategy& strategy, Options options);
    // The futures tag for a strategy off the spot market, "SHORT" for a short one, "EXAMPLE" for an
    // example; none when no tag applies.
    static StackPanel* StrategyTags(const SavedStrategy& strategy);
    // The selected look: the selected pill with its hairline, else nothing.
    static void ApplySelectedLook(Border* card, bool selected);
};

}  // namespace tavlin
