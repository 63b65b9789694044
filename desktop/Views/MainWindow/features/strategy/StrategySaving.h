#pragma once

#include <memory>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "client_core/account/SavedStrategy.h"

namespace tavlin {

class MainWindow;

// Saving the builder's strategy into the library: Save updates the loaded strategy in place (or adds the
// builder's as a new one on top), Save As New always adds a new one on top. Both ask for a name that no
// other strategy has; a blank name or the unchanged suggestion names the strategy automatically. A save
// whose prompt outlives an account switch stores nothing. UI thread only.
class StrategySaving {
public:
    explicit StrategySaving(MainWindow& window);
    ~StrategySaving();
    StrategySaving(const StrategySaving&) = delete;
    StrategySaving& operator=(const StrategySaving&) = delete;

    // The record of the builder, the settings form and the chart's market under the name (the suggestion,
    // automatically named, when it is blank); the loaded strategy's id, else a new one.
    SavedStrategy BuildSavedStrategy(const std::optional<std::string>& name) const;

    // SaveBtn, SaveMenuBtn and its "Save As New" item.
    void OnSaveStrategy();
    void OnSaveMenu();
    void OnSaveStrategyAsNew();
    QCoro::Task<> SaveStrategyAsync();
    QCoro::Task<> SaveStrategyAsNewAsync();

private:
    QString InitialName() const;
    // The loaded strategy, the stored list and everything that shows them.
    void Saved(SavedStrategy record);

    MainWindow& window_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tavlin
