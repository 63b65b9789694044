/*
 * Converts operators to spaced display names and back, and hands out fixed lists of operators.
 * Both conversions scan the same table, so a name converts back to its operator as long as the
 * entries stay unique. The lists are spans over constant arrays that live as long as the program,
 * so callers can keep them without copying.
 */
#include "backtesting/strategy/model/ConditionOperatorExtensions.h"

#include <type_traits>
#include <utility>

#include "core/errors/Errors.h"

namespace tavlin {

namespace {

using Op = ConditionOperator;

// An operator without a row here shows as a number in ToDisplayName and cannot be produced by
// FromDisplayName.
constexpr std::pair<Op, std::string_view> DisplayNames[] = {{Op::GreaterThan, "Greater Than"},
                                                            {Op::LessThan, "Less Than"},
                                                            {Op::IsEqualTo, "Is Equal To"},
                                                            {Op::CrossesAbove, "Crosses Above"},
                                                            {Op::CrossesBelow, "Crosses Below"},
                                                            {Op::Rising, "Rising"},
                                                            {Op::Falling, "Falling"},
                                                            {Op::Fires, "Fires"}};

// Has the same six operators as Oscillator but puts the crossings first; the spans pass this order
// on to callers.
constexpr Op Line[] = {Op::CrossesAbove, Op::CrossesBelow, Op::GreaterThan, Op::LessThan, Op::Rising, Op::Falling};
constexpr Op Oscillator[] = {Op::GreaterThan,  Op::LessThan, Op::CrossesAbove,
                             Op::CrossesBelow, Op::Rising,   Op::Falling};
// Every operator except Fires, and the one list that offers IsEqualTo.
constexpr Op Comparisons[] = {Op::GreaterThan,  Op::LessThan, Op::IsEqualTo, Op::CrossesAbove,
                              Op::CrossesBelow, Op::Rising,   Op::Falling};
constexpr Op Level[] = {Op::GreaterThan, Op::LessThan, Op::Rising, Op::Falling};
constexpr Op Signal[] = {Op::Fires};

}  // namespace

std::string ConditionOperatorExtensions::ToDisplayName(ConditionOperator op) {
    for (const auto& [member, name] : DisplayNames) {
        if (member == op) return std::string(name);
    }
    // A value outside the table does not fail but comes out as its number, so a cast 42 gives
    // "42".
    return std::to_string(static_cast<std::underlying_type_t<ConditionOperator>>(op));
}

// The match is exact, including case and spaces: "Greater Than" is found, while "GreaterThan" and
// "greater than" throw ArgumentError.
ConditionOperator ConditionOperatorExtensions::FromDisplayName(std::string_view text) {
    for (const auto& [member, name] : DisplayNames) {
        if (name == text) return member;
    }
    throw ArgumentError("Unknown operator display string '" + std::string(text) + "'");
}

std::span<const ConditionOperator> ConditionOperatorExtensions::LineOperators() { return Line; }
std::span<const ConditionOperator> ConditionOperatorExtensions::OscillatorOperators() { return Oscillator; }
std::span<const ConditionOperator> ConditionOperatorExtensions::AllComparisons() { return Comparisons; }
std::span<const ConditionOperator> ConditionOperatorExtensions::LevelOperators() { return Level; }
std::span<const ConditionOperator> ConditionOperatorExtensions::SignalOperators() { return Signal; }

}  // namespace tavlin
