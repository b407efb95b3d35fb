#pragma once
// The preference tree; its reader adds the nodes.

namespace vt::indd::model::prefs {

struct Prefs {};

}  // namespace vt::indd::model::prefs
