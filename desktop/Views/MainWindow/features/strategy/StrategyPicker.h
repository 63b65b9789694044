#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "desktop/elements/Flyout.h"

class QWidget;

namespace tavlin {

class MainWindow;
class StackPanel;
struct SavedStrategy;
struct StrategyListView;

// The pop-up list of saved strategies the comparison and the portfolio builder pick from: a header with
// search and sort, the filter box, and one card per strategy of the caller's view. UI thread only.
struct StrategyPicker {
    using Decorate = std::function<SavedStrategy(const SavedStrategy&)>;
    using Pick = std::function<void(const SavedStrategy&)>;
    using Extend = std::function<void(StackPanel* panel, Flyout* popup)>;

    static constexpr const char* NoMatchText = "No strategies match.";

    // decorate maps each strategy to the one its card shows (none: itself); a click closes the pop-up,
    // then onPick gets the strategy as given. With nothing to show the text is "No strategies match." when
    // there are strategies, else emptyText. extend, when given, adds to the panel before it opens. The view
    // must outlive the pop-up; the pop-up deletes itself once closed.
    static Flyout* ShowStrategyPicker(MainWindow& window, QWidget* anchor, Flyout::Placement placement,
                                      StrategyListView& view, std::vector<SavedStrategy> strategies, Decorate decorate,
                                      Pick onPick, QString emptyText, Extend extend = {});
};

}  // namespace tavlin
