#pragma once

#include <memory>
#include <vector>

namespace tavlin {

class Condition;
struct BarContext;

// A group of conditions combined by the group's kind (all must hold, or any).
class IConditionGroup {
public:
    virtual ~IConditionGroup() = default;
    virtual void Add(std::shared_ptr<const Condition> condition) = 0;
    virtual bool Evaluate(const BarContext& context) const = 0;
    // In insertion order.
    virtual const std::vector<std::shared_ptr<const Condition>>& Conditions() const = 0;

protected:
    IConditionGroup() = default;
    IConditionGroup(const IConditionGroup&) = default;
    IConditionGroup& operator=(const IConditionGroup&) = default;
};

}  // namespace tavlin
