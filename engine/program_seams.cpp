#include "engine/compose_seams.h"
#include "engine/families.h"

namespace vt::engine {

// Each library that fills seams adds its call here.
Seams program_seams() {
  Seams seams = default_seams();
  fill_compose_seams(seams);
  return seams;
}

}  // namespace vt::engine
