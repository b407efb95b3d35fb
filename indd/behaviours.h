#pragma once
// The behaviour records of buttons and form fields: an item's list of events and behaviours, and
// each behaviour's data by class.

#include <utility>
#include <vector>

#include "indd/model/behavior.h"

namespace vt::indd::model::behavior {

/// (event code, behaviour uid) pairs; the counts are checked against the bytes left first.
[[nodiscard]] Result<std::vector<std::pair<std::uint32_t, std::uint32_t>>> parse_list(object::Cursor& c);

struct Data {
  object::Name name;
  bool enabled = false;
  BehaviorKind kind;
};
/// A behaviour's data chunk as its class lays it out; a class not in `k_classes` fails.
[[nodiscard]] Result<Data> parse_data(object::Cursor& c, std::uint32_t class_id);

}  // namespace vt::indd::model::behavior
