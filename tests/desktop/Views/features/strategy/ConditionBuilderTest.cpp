/*
 * Exercises the strategy condition builder inside a main window: its groups, its form, and the
 * backtest runs that edits set off. Input arrives three ways: mouse or button clicks, values set
 * on the form controls, and direct calls on the builder. Results are read back from the condition
 * model, from the laid-out cards and their texts, and from the engine's run counter. A condition
 * takes the path of opening the form for a group, filling it and clicking the add button, which
 * also serves as Update while editing. Tests that read cards or run counts mostly call Settle()
 * first, so that pending work has finished.
 */
#include "desktop/Views/MainWindow/features/strategy/ConditionBuilder.h"

#include <gtest/gtest.h>

#include <QTest>

#include "backtesting/strategy/model/Condition.h"
#include "backtesting/strategy/starters/ConditionTemplate.h"
#include "indicators/catalogue/SeriesRef.h"
#include "tests/desktop/Views/features/strategy/StrategyWindow.h"

namespace tavlin::testing {
namespace {

using ConditionBuilderTest = StrategyWindowTest;

// Keeps the layout order of the host, so index 0 is the first group. The filter on the object name
// matters because the host also lays out the side pill between two groups, which must not count as
// a card.
std::vector<QWidget*> Cards(QWidget* host) {
    std::vector<QWidget*> cards;
    for (QWidget* w : LaidOut(host)) {
        if (w->objectName() == QStringLiteral("GroupCard")) cards.push_back(w);
    }
    return cards;
}

// A condition being edited carries a different object name, so both names are accepted and the
// count stays the same while one is open in the form. The form card for a new condition has a
// third name and is left out. The search covers all descendants, not just direct children.
std::vector<QWidget*> ConditionCards(QWidget* groupCard) {
    std::vector<QWidget*> cards;
    for (QWidget* w : groupCard->findChildren<QWidget*>()) {
        if (w->objectName() == QStringLiteral("ConditionCard") ||
            w->objectName() == QStringLiteral("EditingConditionCard")) {
            cards.push_back(w);
        }
    }
    return cards;
}

// Returns a null QString when no such pill exists below the parent. That compares equal to "", so
// a test can check for absence, but a pill with empty text would look the same. The pill's child
// must be a QLabel, because the cast is unchecked.
QString PillText(QWidget* parent, const char* name) {
    auto* pill = parent->findChild<Border*>(QString::fromLatin1(name));
    return pill ? static_cast<QLabel*>(pill->Child())->text() : QString();
}

// The two sides start with opposite logic: an entry group needs all of its conditions, an exit
// group any one of them. The single group is present from the start, holding a placeholder text
// instead of conditions.
TEST_F(ConditionBuilderTest, EachSideStartsWithOneEmptyGroup) {
    MainWindow& w = Window();
    OpenBacktestDrawer();
    const struct {
        StackPanel* host;
        const char* logic;
    } sides[] = {{w.EntryHost, "ALL"}, {w.ExitHost, "ANY"}};
    for (const auto& side : sides) {
        const auto cards = Cards(side.host);
        ASSERT_EQ(cards.size(), 1u);
        EXPECT_EQ(PillText(cards[0], "GroupLogicPill"), side.logic);
        auto* empty = cards[0]->findChild<QLabel*>(QStringLiteral("EmptyGroupText"));
        ASSERT_NE(empty, nullptr);
        EXPECT_EQ(empty->text(), "No conditions — click + below.");
    }
    EXPECT_TRUE(w.BuilderHost->isHidden());
    EXPECT_EQ(w.Builder().EntryConditionCount(), 0);
}

// With the chart's candles in place: adding to an empty group runs at once, adding the empty group does not.
TEST_F(ConditionBuilderTest, AddingAConditionRunsTheBacktestAndReadsAsItWasMeant) {
    MainWindow& w = Window();
    OpenBacktestDrawer();
    ShowCandles(WaveCandles(300));
    // Calls the handler directly with null arguments. The second, empty group is needed later: the
    // side pill exists only between two cards.
    w.OnAddEntryGroup(nullptr, nullptr);
    Settle();
    EXPECT_EQ(Cards(w.EntryHost).size(), 2u);
    EXPECT_EQ(w.Backtests().EngineRuns(), 0);

    // Through the card's own plus button and the form's controls.
    QWidget* plus = Cards(w.EntryHost)[0]->findChild<QWidget*>(QStringLiteral("AddConditionBtn"));
    // The click goes to a point near the top left corner, given in the button's own coordinates,
    // instead of the default centre.
    QTest::mouseClick(plus, Qt::LeftButton, {}, QPoint(4, 4));
    Settle();
    EXPECT_FALSE(w.BuilderHost->isHidden());
    EXPECT_EQ(w.BuilderTitle->text(), "NEW ENTRY CONDITION");
    EXPECT_EQ(w.BuilderAddBtn->text(), "Add");
    EXPECT_NE(Cards(w.EntryHost)[0]->findChild<QWidget*>(QStringLiteral("NewConditionFormCard")), nullptr);
    FillForm("Relative Strength Index", "Crosses Above", 30);
    w.BuilderAddBtn->click();
    Settle();

    EXPECT_EQ(w.Backtests().EngineRuns(), 1);
    EXPECT_TRUE(w.ResultViews().LastResult().has_value());
    EXPECT_TRUE(w.BuilderHost->isHidden());
    // The cards are looked up again after the add instead of reusing earlier pointers, so the
    // checks hold even if the card was rebuilt.
    const auto conditions = ConditionCards(Cards(w.EntryHost)[0]);
    ASSERT_EQ(conditions.size(), 1u);
    EXPECT_EQ(RowText(conditions[0]), "RSI (14) crosses above 30");
    EXPECT_EQ(PillText(Cards(w.EntryHost)[0], "SideLogicPill"), "");  // the side pill stands between cards
    // The connector sits in row 0, column 0 of the condition card's grid. The first condition of a
    // group reads "IF" there, as no earlier condition exists to join it to.
    auto* connector = static_cast<Border*>(conditions[0]->findChild<Grid*>()->Layout()->itemAtPosition(0, 0)->widget());
    EXPECT_EQ(static_cast<QLabel*>(connector->Child())->text(), "IF");
    // Two group cards and one pill make three laid-out items, with the pill at index 1. It shows
    // the logic that joins the entry groups, separate from the logic inside each group.
    const auto between = LaidOut(w.EntryHost);
    ASSERT_EQ(between.size(), 3u);
    EXPECT_EQ(between[1]->objectName(), "SideLogicPill");
    EXPECT_EQ(static_cast<QLabel*>(static_cast<Border*>(between[1])->Child())->text(), "AND");
}

// Structural edits run; cancelling and field edits do not.
TEST_F(ConditionBuilderTest, OnlyStructuralEditsRunTheBacktest) {
    MainWindow& w = Window();
    ShowCandles(WaveCandles(200));
    AddCondition("Relative Strength Index", "Less Than", 40);
    AddCondition("Relative Strength Index", "Greater Than", 60, false);
    // One add on the entry side and one on the exit side have run the engine once each, so the
    // steps below start from 2.
    ASSERT_EQ(w.Backtests().EngineRuns(), 2);
    // The runs field is the number of engine runs this step alone must add, not a running total.
    struct Step {
        const char* name;
        std::function<void(ConditionBuilder&)> act;
        int runs;
    };
    // The order matters, as each step works on the state left by the one before. Cancel closes the
    // form just opened, and exit group 1 exists only because the previous step added it. Adding an
    // empty group causes no run, yet removing that same empty group does.
    const Step steps[] = {
        {"open the form", [](ConditionBuilder& b) { b.OpenNewConditionForm(b.EntryGroups()[0], true); }, 0},
        {"cancel", [](ConditionBuilder& b) { b.OnBuilderCancel(); }, 0},
        {"toggle the group", [](ConditionBuilder& b) { b.ToggleGroupLogic(b.EntryGroups()[0]); }, 1},
        {"toggle the side", [](ConditionBuilder& b) { b.ToggleSideLogic(false); }, 1},
        {"add an exit group", [](ConditionBuilder& b) { b.OnAddExitGroup(); }, 0},
        {"remove it", [](ConditionBuilder& b) { b.RemoveGroup(b.ExitGroups()[1], false); }, 1},
        {"remove the exit condition",
         [](ConditionBuilder& b) { b.RemoveCondition(b.ExitGroups()[0], b.ExitGroups()[0]->Conditions[0]); }, 1},
    };
    for (const Step& step : steps) {
        // Taking the difference keeps one wrong step from failing the later ones. If all hold, the
        // counter goes from 2 to 6, since four steps run once each.
        const int before = w.Backtests().EngineRuns();
        step.act(w.Builder());
        Settle();
        EXPECT_EQ(w.Backtests().EngineRuns() - before, step.runs) << step.name;
    }
    // Each toggle was applied once, so both values are now the opposite of their start: the entry
    // group went from And to Or, the logic between exit groups from Or to And.
    EXPECT_EQ(w.Builder().EntryGroups()[0]->Logic, ConditionLogic::Or);
    EXPECT_EQ(w.Builder().ExitGroupLogic(), ConditionLogic::And);
    // Without an entry condition nothing runs.
    const int before = w.Backtests().EngineRuns();
    w.Builder().RemoveCondition(w.Builder().EntryGroups()[0], w.Builder().EntryGroups()[0]->Conditions[0]);
    EXPECT_EQ(w.Backtests().EngineRuns(), before);
}

// A side never drops to zero groups here: removing its last one puts a new empty group in its
// place, with that side's default logic.
TEST_F(ConditionBuilderTest, RemovingTheOnlyGroupLeavesAFreshOne) {
    MainWindow& w = Window();
    for (bool entry : {true, false}) {
        auto& builder = w.Builder();
        const auto old = entry ? builder.EntryGroups()[0] : builder.ExitGroups()[0];
        // Sets the opposite of the side's default first. Had the old group been kept and merely
        // emptied, its changed logic would show up in the check below.
        old->Logic = entry ? ConditionLogic::Or : ConditionLogic::And;
        builder.RemoveGroup(old, entry);
        const auto& side = entry ? builder.EntryGroups() : builder.ExitGroups();
        ASSERT_EQ(side.size(), 1u);
        EXPECT_NE(side[0], old);
        EXPECT_EQ(side[0]->Logic, entry ? ConditionLogic::And : ConditionLogic::Or);
        EXPECT_TRUE(side[0]->Conditions.empty());
    }
}

// What each indicator and operator leaves visible in the form.
TEST_F(ConditionBuilderTest, TheFormShowsTheRowsOfItsIndicatorAndOperator) {
    MainWindow& w = Window();
    w.Builder().OpenNewConditionForm(w.Builder().EntryGroups()[0], true);
    // The booleans say which rows must be visible. Note the near twins: targetType is the row to
    // select in the target type box, while targetType_ is whether that box's row is shown.
    struct Case {
        const char* key;
        const char* op;  // null: the first offered
        int targetType;  // CbTargetType row
        bool period, extra1, extra2, component, targetType_, value, indicator;
        const char* valueLabel;
    };
    // Rising compares with nothing, so every target row disappears. For Price, target type 1 keeps
    // the value row but relabels it as an offset from the entry price, and type 2 swaps the value
    // row for the indicator row.
    const Case cases[] = {
        {"Relative Strength Index", "Crosses Above", 0, true, false, false, false, true, true, false, "Value"},
        {"Relative Strength Index", "Rising", 0, true, false, false, false, false, false, false, nullptr},
        {"Price", "Greater Than", 1, false, false, false, true, true, true, false,
         "Entry-Price Offset %  (−3 = SL, +5 = TP)"},
        {"Price", "Greater Than", 2, false, false, false, true, true, false, true, nullptr},
        {"MACD", nullptr, 0, true, true, true, true, true, true, false, "Value"},
        {"Bollinger Bands", nullptr, 0, true, false, false, true, true, true, false, "Value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + (c.op ? c.op : "first"));
        // findData gives -1 for an unknown key, which would clear the selection. The assertion
        // after it stops the test there, before the remaining checks run against no indicator.
        w.CbIndicator->setCurrentIndex(w.CbIndicator->findData(QString::fromLatin1(c.key)));
        ASSERT_GE(w.CbIndicator->currentIndex(), 0);
        if (c.op) w.CbOperator->setCurrentIndex(w.CbOperator->findText(QString::fromLatin1(c.op)));
        w.CbTargetType->setCurrentIndex(c.targetType);
        EXPECT_EQ(!w.PeriodRow->isHidden(), c.period);
        EXPECT_EQ(!w.ExtraP1Row->isHidden(), c.extra1);
        EXPECT_EQ(!w.ExtraP2Row->isHidden(), c.extra2);
        EXPECT_EQ(!w.ComponentRow->isHidden(), c.component);
        // Which target rows show depends on the operator, so they are compared only when the case
        // names one.
        if (c.op) {
            EXPECT_EQ(!w.TargetTypeRow->isHidden(), c.targetType_);
            EXPECT_EQ(!w.TargetValueRow->isHidden(), c.value);
            EXPECT_EQ(!w.TargetIndRow->isHidden(), c.indicator);
            if (c.valueLabel) {
                EXPECT_EQ(w.TargetValueLabel->text().toStdString(), c.valueLabel);
            }
        }
        EXPECT_GT(w.CbOperator->count(), 0);
        // Holds even where the period row is hidden, as for Price: the control still carries the
        // template's default period.
        EXPECT_EQ(w.NudPeriod->Value()->ToDouble(), ConditionTemplate::DefaultPeriod(c.key));
        EXPECT_EQ(w.CbComponent->count(), static_cast<int>(ConditionTemplate::GetComponents(c.key).size()));
    }
    // The extra periods take their labels and defaults.
    w.CbIndicator->setCurrentIndex(w.CbIndicator->findData(QStringLiteral("MACD")));
    // Entry 0 belongs to the first extra row and entry 1 to the second, whose control is NudP3.
    // Each entry is a pair of label and default value.
    const auto extras = ConditionTemplate::GetExtraPeriods("MACD");
    EXPECT_EQ(w.ExtraP1Label->text().toStdString(), extras[0].first);
    EXPECT_EQ(w.NudP3->Value()->ToDouble(), extras[1].second);
    // The target indicator's rows follow its own key.
    w.CbIndicator->setCurrentIndex(w.CbIndicator->findData(QStringLiteral("Price")));
    w.CbTargetType->setCurrentIndex(2);
    w.CbTargetIndicator->setCurrentIndex(w.CbTargetIndicator->findData(QStringLiteral("Price")));
    EXPECT_TRUE(w.TargetIndPeriodRow->isHidden());
    EXPECT_FALSE(w.CbTargetComponent->isHidden());
    w.CbTargetIndicator->setCurrentIndex(w.CbTargetIndicator->findData(QStringLiteral("Simple Moving Average")));
    EXPECT_FALSE(w.TargetIndPeriodRow->isHidden());
    EXPECT_TRUE(w.CbTargetComponent->isHidden());
}

TEST_F(ConditionBuilderTest, AddBuildsEachKindOfCondition) {
    MainWindow& w = Window();
    // Reads the list anew on each call, so it gives whatever was added last. It needs at least one
    // condition in the first entry group, since back() on an empty list is undefined.
    const auto lastEntry = [&w] { return w.Builder().EntryGroups()[0]->Conditions.back(); };
    // The 55 must not survive: a rising condition has no target, so TargetValue stays empty. The
    // 1h timeframe belongs to the source series.
    AddCondition("Relative Strength Index", "Rising", 55, true, "1h");
    EXPECT_EQ(lastEntry()->Operator(), ConditionOperator::Rising);
    EXPECT_FALSE(lastEntry()->TargetValue().has_value());
    EXPECT_EQ(lastEntry()->Source()->Timeframe(), TavlinTimeframe::OneHour());

    w.Builder().OpenNewConditionForm(w.Builder().EntryGroups()[0], true);
    FillForm("Price", "Less Than", -3);
    // With the entry price as target, the -3 typed into the value field is stored as a percent
    // offset instead of a target value. The lookback mode is left alone and comes out as Any.
    w.CbTargetType->setCurrentIndex(1);
    w.NudLookback->SetValue(Decimal::FromInteger(3));
    w.BuilderAddBtn->click();
    EXPECT_TRUE(lastEntry()->TargetIsEntryPrice());
    EXPECT_EQ(lastEntry()->TargetOffsetPct(), -3);
    EXPECT_EQ(lastEntry()->LookbackBars(), 3);
    EXPECT_EQ(lastEntry()->LookbackMode(), LookbackMode::Any);

    w.Builder().OpenNewConditionForm(w.Builder().EntryGroups()[0], true);
    FillForm("Price", "Crosses Above", 0, "4h");
    // Selects another indicator as target, so the condition holds a target series. The period of
    // 50 shows in its name, "SMA (50)".
    w.CbTargetType->setCurrentIndex(2);
    w.CbTargetIndicator->setCurrentIndex(w.CbTargetIndicator->findData(QStringLiteral("Simple Moving Average")));
    w.NudTargetPeriod->SetValue(Decimal::FromInteger(50));
    w.NudLookback->SetValue(Decimal::FromInteger(2));
    w.CbLookbackMode->setCurrentIndex(1);
    w.BuilderAddBtn->click();
    ASSERT_NE(lastEntry()->TargetSeries(), nullptr);
    EXPECT_EQ(lastEntry()->TargetSeries()->DisplayName(), "SMA (50)");
    // The form was given 4h once, and the target series takes that timeframe as well.
    EXPECT_EQ(lastEntry()->TargetSeries()->Timeframe(), TavlinTimeframe::FourHours());
    EXPECT_EQ(lastEntry()->LookbackMode(), LookbackMode::All);
    EXPECT_EQ(w.Builder().EntryConditionCount(), 3);

    // No operator selected: nothing is added and the form stays open.
    w.Builder().OpenNewConditionForm(w.Builder().EntryGroups()[0], true);
    // An index of -1 is how Qt expresses that a combo box has no selection.
    w.CbOperator->setCurrentIndex(-1);
    w.BuilderAddBtn->click();
    EXPECT_EQ(w.Builder().EntryConditionCount(), 3);
    EXPECT_TRUE(w.Builder().FormOpen());
}

// Editing opens the form in place, filled from the condition; Update keeps the condition's position, and a
// condition removed meanwhile comes back at the end.
TEST_F(ConditionBuilderTest, EditingKeepsThePlaceOfTheCondition) {
    // Three conditions are set up so that the edited one sits in the middle, where keeping its
    // place and moving to the end give different positions.
    MainWindow& w = Window();
    OpenBacktestDrawer();
    AddCondition("Relative Strength Index", "Less Than", 30);
    AddCondition("Relative Strength Index", "Greater Than", 50, true, "1h");
    AddCondition("Simple Moving Average", "Rising");
    auto& builder = w.Builder();
    const auto group = builder.EntryGroups()[0];
    ASSERT_EQ(group->Conditions.size(), 3u);

    // The field at is where the edited condition must end up. In place it stays at 1; once
    // removed, two remain at 0 and 1, so adding it back puts it at 2.
    const struct {
        bool removeFirst;
        std::size_t at;
    } cases[] = {{false, 1}, {true, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.removeFirst ? "removed meanwhile" : "in place");
        const auto edited = group->Conditions[1];
        builder.OpenEditConditionForm(group, true, edited);
        Settle();
        EXPECT_EQ(w.BuilderTitle->text(), "EDIT ENTRY CONDITION");
        EXPECT_EQ(w.BuilderAddBtn->text(), "Update");
        EXPECT_EQ(w.CbIndicator->currentData().toString(), "Relative Strength Index");
        EXPECT_EQ(w.CbOperator->currentText(), "Greater Than");
        // The expected value comes from the condition itself, since it differs per pass: 50 in the
        // first, 55 in the second after the first update.
        EXPECT_EQ(w.NudTargetValue->Value()->ToDouble(), edited->TargetValue());
        EXPECT_EQ(w.CbCondTimeframe->currentText(), "1h");
        EXPECT_NE(Cards(w.EntryHost)[0]->findChild<QWidget*>(QStringLiteral("EditingConditionCard")), nullptr);
        if (c.removeFirst) {
            // Erases straight from the group's list, past the builder, so this is not the same as
            // RemoveCondition. The local variable still refers to the erased condition.
            group->Conditions.erase(group->Conditions.begin() + 1);
            builder.OpenEditConditionForm(group, true, edited);  // the form still edits the removed one
        }
        w.NudTargetValue->SetValue(Decimal::FromInteger(55));
        w.BuilderAddBtn->click();
        Settle();
        ASSERT_EQ(group->Conditions.size(), 3u);
        // In the second pass this also tells the conditions apart: the rising average that would
        // otherwise be last has no target value.
        EXPECT_EQ(group->Conditions[c.at]->TargetValue(), 55.0);
        EXPECT_EQ(group->Conditions[c.at]->Source()->Timeframe(), TavlinTimeframe::OneHour());
        EXPECT_EQ(builder.EditingCondition(), nullptr);
    }
    // After the second pass the edited condition is the last row, and its text shows the new value
    // together with the timeframe it had before.
    const auto rows = ConditionCards(Cards(w.EntryHost)[0]);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(RowText(rows[2]), "RSI (14) greater than 55 @1h");
}

}  // namespace
}  // namespace tavlin::testing
