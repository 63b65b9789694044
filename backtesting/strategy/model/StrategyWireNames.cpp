/*
 * Holds one table per strategy enum, pairing its values with their saved texts. Each accessor
 * builds its table on the first call as a function-local static, which C++ initialises once even
 * with concurrent callers, and then returns a reference to that same table. The texts belong to
 * the document format, so changing one stops documents that hold the old text from matching.
 */
#include "backtesting/strategy/model/StrategyWireNames.h"

namespace tavlin {

const WireNames<ConditionOperator>& StrategyWireNames::Operators() {
    // A new operator needs a pair here before documents can carry it by name.
    static const WireNames<ConditionOperator> table{
        {ConditionOperator::GreaterThan, "GreaterThan"},   {ConditionOperator::LessThan, "LessThan"},
        {ConditionOperator::IsEqualTo, "IsEqualTo"},       {ConditionOperator::CrossesAbove, "CrossesAbove"},
        {ConditionOperator::CrossesBelow, "CrossesBelow"}, {ConditionOperator::Rising, "Rising"},
        {ConditionOperator::Falling, "Falling"},           {ConditionOperator::Fires, "Fires"}};
    return table;
}

const WireNames<LookbackMode>& StrategyWireNames::LookbackModes() {
    static const WireNames<LookbackMode> table{{LookbackMode::Any, "Any"}, {LookbackMode::All, "All"}};
    return table;
}

const WireNames<ConditionLogic>& StrategyWireNames::Logics() {
    static const WireNames<ConditionLogic> table{{ConditionLogic::And, "And"}, {ConditionLogic::Or, "Or"}};
    return table;
}

const WireNames<TradeDirection>& StrategyWireNames::Directions() {
    static const WireNames<TradeDirection> table{{TradeDirection::Long, "Long"}, {TradeDirection::Short, "Short"}};
    return table;
}

const WireNames<OrderType>& StrategyWireNames::OrderTypes() {
    static const WireNames<OrderType> table{{OrderType::Market, "Market"},
                                            {OrderType::Limit, "Limit"},
                                            {OrderType::Stop, "Stop"},
                                            {OrderType::StopLimit, "StopLimit"}};
    return table;
}

}  // namespace tavlin
