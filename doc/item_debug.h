#pragma once
// The diagnostic text of page items: every field of the item, its paint, effects, wrap, options,
// content and member items spelled out. The composition cache hashes it to tell whether a frame
// anchored in text has changed, so equal items give equal texts and any differing field gives a
// different one; it is never shown to anybody and never stored.
//
// The form: a record is `Name { field: value, ... }` in declared order (`Name` alone without
// fields); an enumeration member its name, `Name(record)` when it holds one unnamed record and
// `Name { field: value }` when it has named fields; optional values `None` or `Some(value)`; lists
// and fixed groups of numbers `[a, b]`, pairs `(a, b)`, maps `{"key": value}` in key order; shared
// records print as what they point to; texts quoted and escaped; numbers in a form that reads back
// to the same value (`NaN`, `inf` and `-inf` for the non-finite ones).

#include <string>

#include "doc/item.h"

namespace vt::doc {

[[nodiscard]] std::string debug_text(const Item&);
[[nodiscard]] std::string debug_text(const Content&);

}  // namespace vt::doc
