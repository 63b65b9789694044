/*
 * Tests how verdicts combine upwards: conditions into AND and OR groups, groups into an entry or
 * exit side, and the two sides into a signal for the current bar. Conditions that hold, fail or
 * throw are put together in chosen orders. A throwing one placed after the deciding one shows that
 * judging stopped there, and the strategy test uses the same trick to show which side was judged.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "backtesting/strategy/evaluation/BarContext.h"
#include "backtesting/strategy/model/Condition.h"
#include "backtesting/strategy/model/ConditionGroupAND.h"
#include "backtesting/strategy/model/ConditionGroupOR.h"
#include "backtesting/strategy/model/ConditionSide.h"
#include "backtesting/strategy/model/Strategy.h"
#include "core/errors/Errors.h"
#include "indicators/catalogue/PriceSeries.h"

namespace tavlin {
namespace {

using Op = ConditionOperator;

// Close is 5 at every bar: "> 0" holds, "> 10" fails, and a comparison without target throws, which shows
// whether judging went on past a known answer.
class ConditionGroupsTest : public ::testing::Test {
protected:
    ConditionGroupsTest() {
        series_["Price_Close"] = {5.0, 5.0, 5.0};
        context_.Series = &series_;
        // The last of the three bars, which leaves two bars of history for the lookback tests.
        context_.Index = 2;
    }

    static std::shared_ptr<const Condition> Holds() {
        return Condition::Compare(PriceSeries::CloseRef(), Op::GreaterThan, 0);
    }
    static std::shared_ptr<const Condition> Fails() {
        return Condition::Compare(PriceSeries::CloseRef(), Op::GreaterThan, 10);
    }
    // It can be built and added freely, and throws InvalidOperationError only when it is judged.
    static std::shared_ptr<const Condition> Throws() {
        return std::make_shared<Condition>(PriceSeries::CloseRef(), Op::GreaterThan);
    }

    // Takes the list by value, so the conditions can be moved into the group. The group is
    // returned as non-const, which lets it go into the groups of a side.
    template <class TGroup>
    static std::shared_ptr<TGroup> Group(std::vector<std::shared_ptr<const Condition>> conditions) {
        auto group = std::make_shared<TGroup>();
        for (auto& condition : conditions) group->Add(std::move(condition));
        return group;
    }

    SeriesDictionary series_;
    BarContext context_;
};

TEST_F(ConditionGroupsTest, GroupsJudgeTheirConditionsInOrderAndStopAtTheAnswer) {
    EXPECT_TRUE(Group<ConditionGroupAND>({})->Evaluate(context_)) << "an empty AND group holds";
    EXPECT_FALSE(Group<ConditionGroupOR>({})->Evaluate(context_)) << "an empty OR group does not";
    EXPECT_TRUE(Group<ConditionGroupAND>({Holds(), Holds()})->Evaluate(context_));
    // Fails() settles the AND group, so Throws() is not reached. With the two swapped, the error
    // would escape.
    EXPECT_FALSE(Group<ConditionGroupAND>({Holds(), Fails(), Throws()})->Evaluate(context_));
    EXPECT_TRUE(Group<ConditionGroupOR>({Fails(), Holds(), Throws()})->Evaluate(context_));
    EXPECT_FALSE(Group<ConditionGroupOR>({Fails(), Fails()})->Evaluate(context_));
    // Here nothing settles the answer first, so the error passes through the group. That also
    // proves that Throws() does throw when reached.
    EXPECT_THROW(Group<ConditionGroupAND>({Holds(), Throws()})->Evaluate(context_), InvalidOperationError);
}

TEST_F(ConditionGroupsTest, GroupsApplyEachConditionsLookback) {
    // context_ points at series_, so it sees the new values. Only bar 0 lies above 10: from bar 2,
    // two bars back reaches it and one bar back does not.
    series_["Price_Close"] = {20.0, 5.0, 5.0};
    const auto recentlyAbove = Fails()->WithLookback(2, LookbackMode::Any);
    EXPECT_TRUE(Group<ConditionGroupAND>({recentlyAbove})->Evaluate(context_));
    EXPECT_FALSE(Group<ConditionGroupAND>({Fails()->WithLookback(1, LookbackMode::Any)})->Evaluate(context_));
    // Three bars back from bar 2 would need a bar -1, so All fails although the condition holds on
    // the bars there are.
    EXPECT_FALSE(Group<ConditionGroupOR>({Holds()->WithLookback(3, LookbackMode::All)})->Evaluate(context_))
        << "an All window longer than the history";
}

TEST_F(ConditionGroupsTest, SidesCombineGroupsByTheGivenLogic) {
    const auto holds = Group<ConditionGroupAND>({Holds()});
    const auto fails = Group<ConditionGroupAND>({Fails()});
    const auto throws = Group<ConditionGroupAND>({Throws()});
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<IConditionGroup>> groups;
        ConditionLogic logic;
        bool expected;
    };
    // A side without groups is false under both logics, so an unfilled side does not act. That
    // differs from a side with one empty AND group, which holds. The throwing group in third place
    // shows that sides stop at the answer as groups do.
    const Case cases[] = {
        {"no groups, And", {}, ConditionLogic::And, false},
        {"no groups, Or", {}, ConditionLogic::Or, false},
        {"one empty AND group", {Group<ConditionGroupAND>({})}, ConditionLogic::And, true},
        {"one empty OR group", {Group<ConditionGroupOR>({})}, ConditionLogic::Or, false},
        {"And: holds, fails", {holds, fails, throws}, ConditionLogic::And, false},
        {"And: holds, holds", {holds, holds}, ConditionLogic::And, true},
        {"Or: fails, holds", {fails, holds, throws}, ConditionLogic::Or, true},
        {"Or: fails, fails", {fails, fails}, ConditionLogic::Or, false},
    };
    for (const Case& c : cases) {
        ConditionSide side;
        side.Groups = c.groups;
        EXPECT_EQ(side.Evaluate(c.logic, context_), c.expected) << c.name;
    }
}

TEST_F(ConditionGroupsTest, TheSignalJudgesOnlyTheSideThatCanAct) {
    Strategy strategy;
    // The first argument tells whether a position is open. The signal is 0 for nothing, 1 for an
    // entry and 2 for an exit.
    EXPECT_EQ(strategy.EvaluateSignal(false, context_), 0) << "no entry groups never enter";
    EXPECT_EQ(strategy.EvaluateSignal(true, context_), 0);

    strategy.Entry.Groups.push_back(Group<ConditionGroupAND>({}));
    strategy.Exit.Groups.push_back(Group<ConditionGroupAND>({Throws()}));
    // The exit side would throw if judged, so a result of 1 also shows that it is left alone while
    // flat.
    EXPECT_EQ(strategy.EvaluateSignal(false, context_), 1) << "an empty AND group enters whenever flat";
    EXPECT_THROW(strategy.EvaluateSignal(true, context_), InvalidOperationError) << "in position: the exit side";

    strategy.Exit.Groups = {Group<ConditionGroupOR>({Fails()})};
    EXPECT_EQ(strategy.EvaluateSignal(true, context_), 0);
    strategy.Exit.Groups.push_back(Group<ConditionGroupOR>({Holds()}));
    EXPECT_EQ(strategy.EvaluateSignal(true, context_), 2) << "exit logic Or by default";
    // The first exit group fails and the second holds, so changing the logic from Or to And turns
    // the exit signal off.
    strategy.ExitLogic = ConditionLogic::And;
    EXPECT_EQ(strategy.EvaluateSignal(true, context_), 0);
}

}  // namespace
}  // namespace tavlin
