#pragma once
// The steps `later_steps` and `option_steps` run, in their files' order of use. Each appends to the
// build's preferences; only a chunk that cannot be fetched (or a read the step calls fatal) fails.

#include "indd/prefs/reader.h"

namespace vt::indd::model::prefs {

/// Page-item defaults, their attribute base and references (objects of classes 0x6E07, 0x6E02).
[[nodiscard]] Result<void> item_defaults(Build& b);
/// Guide and grid switches, then the guide, grid and pasteboard interface colours.
[[nodiscard]] Result<void> guide_switches_colours(Build& b);
/// Baseline-grid and document-grid geometry.
[[nodiscard]] Result<void> grid_geometry(Build& b);
/// Zero point, layout adjustment, text threads, index header setting, chapter numbering and
/// dictionary composition.
[[nodiscard]] Result<void> zero_to_composition(Build& b);
/// The alternate layouts' adjust-layout switches (major version 14 on).
[[nodiscard]] Result<void> adjust_layout(Build& b);
/// The watermark's font and colour; an unreadable colour object fails.
[[nodiscard]] Result<void> watermark(Build& b);

/// Print and booklet print preferences; a record that cannot be read is warned and left out.
[[nodiscard]] Result<void> print_step(Build& b);
/// Booklet margins (36 points each without their record).
[[nodiscard]] Result<void> booklet_margins_step(Build& b);
/// Layout-grid and story-grid records, master text frame, blending space, page shuffle.
[[nodiscard]] Result<void> grid_records_step(Build& b);
/// EPUB, HTML, EPUB accessibility and fixed-layout export preferences (`export_step.h`).
[[nodiscard]] Result<void> export_step(Build& b);
/// Publish export preferences (major version 11 on).
[[nodiscard]] Result<void> publish_export_step(Build& b);

}  // namespace vt::indd::model::prefs
