// The preference steps after the XML preference, not built yet: each appends nothing, so the
// preferences hold only what the earlier steps read.
#include "indd/prefs/reader.h"

namespace vt::indd::model::prefs {

Result<void> later_steps(Build&) { return {}; }
Result<void> option_steps(Build&) { return {}; }

}  // namespace vt::indd::model::prefs
