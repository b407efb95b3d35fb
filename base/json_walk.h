#pragma once
// One walk of a value tree into a record writer, for the writers that take a tree as it is.

#include "base/json.h"

namespace vt::base::json {

/// Writes `v` into `out` member by member: objects in the tree's key order, null for what JSON
/// cannot hold.
void walk(Out& out, const Value& v);

}  // namespace vt::base::json
