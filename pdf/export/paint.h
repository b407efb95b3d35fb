#pragma once
// Fills and strokes (paint.cpp, members of `Exporter`): the paint of a fill, solid or a linear or
// radial gradient written in the document's inks or in device colour; item paths filled under the
// overprint rules; strokes with their styles drawn as outlines, dashes and dots with their gap
// colour, alignment clips, arrowheads, caps, joins and miter limits. Nothing here fails the
// export: what cannot be resolved is not drawn, and what cannot be written in inks is written in
// device colour with a warning.

#include <string_view>

namespace vt::pdf::paint {

/// Stops whose midpoints lie further than this from 0.5 get a stop of their own.
inline constexpr double kMidpointSlack = 0.001;
/// Process components above this count as used by a gradient in inks.
inline constexpr float kInkUsed = 1e-6f;
/// A [Black] fill or stroke overprints from this tint when the document overprints black.
inline constexpr float kBlackOverprintTint = 0.999f;
/// The tolerance of striped stroke outlines.
inline constexpr double kOutlineTolerance = 0.05;
/// The swatches a tint chain may visit.
inline constexpr int kMaxTintChain = 8;

inline constexpr std::string_view kOverprintLeftOut = "PDF/A: overprint was left out";
inline constexpr std::string_view kNoInksReason = "a stop has no inks (RGB or [Registration])";
inline constexpr std::string_view kPdfaReason = "DeviceN isn't allowed in PDF/A";
inline constexpr std::string_view kTooManyInksReason = "its inks don't fit one DeviceN space";

}  // namespace vt::pdf::paint
