#pragma once
// A document's inks: the ink set its spot swatches, ink aliases and process settings make, and
// under which ink a spot swatch is written. The PDF export and the swatch panel's ink commands
// both ask here, so the panel's ink list and the exported plates agree.
//
// Nothing here fails: unknown names, swatches of the wrong kind and broken alias chains give the
// name asked for, unconverted.

#include <string>
#include <string_view>

#include "color/swatch.h"
#include "prepress/ink.h"

namespace vt::doc {
struct Document;
}

namespace vt::prepress::inks {

/// A swatch holding a colour of spot type; its ink is named after the swatch.
[[nodiscard]] bool is_spot(const color::Swatch& swatch);

/// The four process inks, one ink per spot swatch in document order (CMYK alternates for CMYK
/// colours, Lab through the active colour settings for the others; a second swatch whose name
/// normalises to a known ink adds nothing), the document's inks printed as process, its aliases
/// between spot swatches and its all-to-process switch.
[[nodiscard]] InkSet ink_set(const doc::Document& doc);

struct SpotOutput {
  /// The swatch whose ink the name is written as.
  std::string name;
  /// The ink prints on no plate of its own: write its process colour.
  bool to_process = false;
};
/// For a spot ink's name: the first spot swatch (in document order) of the ink at the end of its
/// alias chain, or the name itself when the chain ends where it began or no swatch has that ink.
[[nodiscard]] SpotOutput spot_output(const doc::Document& doc, const InkSet& set, std::string_view name);

}  // namespace vt::prepress::inks
