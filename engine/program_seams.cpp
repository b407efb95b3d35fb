#include "engine/cmd/datamerge/datamerge.h"
#include "engine/cmd/find/find.h"
#include "engine/cmd/text/place_text.h"
#include "engine/compose_seams.h"
#include "engine/families.h"
#include "engine/image_seams.h"
#include "engine/recovery/hooks.h"
#include "pptx/seams.h"
#include "textimport/import.h"
#include "tools/create.h"

namespace vt::textimport {

void fill_seams(engine::Seams& seams) { seams.import_text = import; }

}  // namespace vt::textimport

namespace vt::engine {

// Each library that fills seams adds its call here.
Seams program_seams() {
  Seams seams = default_seams();
  fill_compose_seams(seams);
  fill_image_seams(seams);
  tools::fill_tool_seams(seams);
  recovery::fill_recovery_seams(seams);
  cmd::find::fill_find_seams(seams);
  cmd::datamerge::fill_seams(seams);
  cmd::place_text::fill_autoflow_seam(seams);
  textimport::fill_seams(seams);
  pptx::fill_seams(seams);
  return seams;
}

}  // namespace vt::engine
