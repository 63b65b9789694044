#pragma once

#include <memory>
#include <vector>

namespace tavlin {

// A list member of a value record: shared, never changed after reading, possibly null, and compared by
// identity (two distinct lists with the same content are not equal).
template <class T>
using ReadOnlyList = std::shared_ptr<const std::vector<T>>;

}  // namespace tavlin
