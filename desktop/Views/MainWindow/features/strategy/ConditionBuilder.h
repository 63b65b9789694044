#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "backtesting/strategy/model/ConditionGroup.h"
#include "backtesting/strategy/model/ConditionLogic.h"
#include "core/market/TavlinTimeframe.h"

class QColor;
class QWidget;

namespace tavlin {

class Border;
class Condition;
class MainWindow;
class StackPanel;

// The Backtest drawer's rule editor: the entry and exit sides, each an ordered list of condition groups
// combined by the side's logic, and the one condition form (BuilderHost) that moves into the group card it
// works on. Every structural change (a condition added, updated or removed, a group removed, a logic
// toggled) runs the backtest at once; adding an empty group, cancelling and editing form fields do not.
// UI thread only.
class ConditionBuilder {
public:
    using GroupPtr = std::shared_ptr<ConditionGroup>;
    using ConditionPtr = std::shared_ptr<const Condition>;

    explicit ConditionBuilder(MainWindow& window);

    // Fills the form's item lists, hooks its change handlers and renders both sides.
    void WireBuilder();

    void OnAddEntryGroup();
    void OnAddExitGroup();
    void OpenNewConditionForm(const GroupPtr& group, bool isEntry);
    void OpenEditConditionForm(const GroupPtr& group, bool isEntry, const ConditionPtr& condition);
    // Builds the form's condition and stores it in the group it works on, then runs the backtest.
    void OnBuilderAdd();
    void OnBuilderCancel();
    void FillFormFromCondition(const Condition& condition);

    // The form's refresh cascade; each step does nothing without a selection in the combo it reads.
    void RefreshIndicatorRows();
    void RefreshOperators();
    void RefreshTargetTypeRow();
    void RefreshTargetRows();
    void RefreshTargetIndicatorRows();

    void RenderConditionGroups();
    void ResetBuilder();
    void ResetConditionGroups();

    // Structural edits the cards' pills and trash buttons make.
    void ToggleSideLogic(bool isEntry);
    void ToggleGroupLogic(const GroupPtr& group);
    void RemoveGroup(const GroupPtr& group, bool isEntry);
    void RemoveCondition(const GroupPtr& group, const ConditionPtr& condition);

    // Replaces both sides wholesale (a loaded strategy, the condition search); a side given no group gets
    // one empty group. Renders nothing: the caller renders when it is done.
    void SetGroups(std::vector<ConditionGroup> entry, std::vector<ConditionGroup> exit, ConditionLogic entryLogic,
                   ConditionLogic exitLogic);

    const std::vector<GroupPtr>& EntryGroups() const { return entryGroups_; }
    const std::vector<GroupPtr>& ExitGroups() const { return exitGroups_; }
    // Copies of the groups, as the strategy mapper takes them.
    std::vector<ConditionGroup> EntryGroupModels() const;
    std::vector<ConditionGroup> ExitGroupModels() const;
    ConditionLogic EntryGroupLogic() const { return entryLogic_; }
    ConditionLogic ExitGroupLogic() const { return exitLogic_; }
    int EntryConditionCount() const;
    int ExitConditionCount() const;

    const GroupPtr& FormTargetGroup() const { return formTarget_; }
    const ConditionPtr& EditingCondition() const { return editing_; }
    bool FormIsEntry() const { return formIsEntry_; }
    bool FormOpen() const { return formOpen_; }
    bool SuppressFormEvents() const { return suppress_; }

    // The timeframe chosen in CbCondTimeframe; none for "Chart" or no selection.
    std::optional<TavlinTimeframe> SelectedConditionTimeframe() const;

    // The target-type combo's rows, in display order.
    static const std::vector<QString>& TargetKindLabels();

private:
    struct Suppress;

    void RenderSide(StackPanel* host, const std::vector<GroupPtr>& groups, bool isEntry, const QColor& colour);
    QWidget* SideLogicPill(bool isEntry, const QColor& colour);
    QWidget* GroupCard(const GroupPtr& group, bool isEntry, const QColor& colour);
    QWidget* BuildConditionSummary(const GroupPtr& group, bool isEntry, const ConditionPtr& condition, int index,
                                   const QColor& colour);
    void DetachBuilderHost();
    void ShowForm(bool open);
    // The structural edits end here: render, then run.
    void RenderAndRun();
    static GroupPtr NewGroup(bool isEntry);

    MainWindow& window_;
    std::vector<GroupPtr> entryGroups_;
    std::vector<GroupPtr> exitGroups_;
    ConditionLogic entryLogic_ = ConditionLogic::And;
    ConditionLogic exitLogic_ = ConditionLogic::Or;
    GroupPtr formTarget_;
    ConditionPtr editing_;
    bool formIsEntry_ = false;
    bool formOpen_ = false;
    bool suppress_ = false;
    // Where the form waits, hidden, while no card holds it.
    QWidget* parking_ = nullptr;
};

}  // namespace tavlin
