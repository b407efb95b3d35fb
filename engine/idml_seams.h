#pragma once
// The session's IDML import seam filled from the IDML library, which the engine core never links.

#include "engine/seams.h"

namespace vt::engine {

/// Sets `import_idml_with` to the IDML importer; its error is the importer's text.
void fill_idml_seams(Seams& seams);

}  // namespace vt::engine
