#pragma once
// The session's INDD conversion seam filled from the INDD library, which the engine core never
// links; the program's seams take it up, so that an INDD file opens as the IDML package it
// converts to.

#include "engine/seams.h"
#include "indd/convert.h"

namespace vt::engine {

/// Sets `indd_convert` to `indd::convert`; its error is the reader's or the writer's text.
void fill_indd_seams(Seams& seams);
/// The same with another package writer, and `amend` applied to each model read (tests).
void fill_indd_seams(Seams& seams, indd::PackageWriter writer, indd::Amend amend = {});

}  // namespace vt::engine
