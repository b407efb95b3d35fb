#pragma once
// Reflowed text frames: the frame's text as wrapping PowerPoint text in the frame's own shape,
// paragraphs formatted from their resolved paragraph formatting, runs from the composed lines.
// Vertical frames always come here, every frame when the export reflows its lines.

#include <string_view>

#include "compose/composed.h"
#include "doc/item.h"
#include "doc/story.h"
#include "geom/affine.h"

namespace vt::pptx {
class Exporter;
}

namespace vt::pptx::text {

/// Writes the frame as one shape carrying its paragraphs, then its tables and anchored objects.
/// `text` is the story's text over the frame's range; `transform` the item's full transform.
void reflow(Exporter& ex, const doc::Item& item, const doc::TextFrame& tf, const compose::FrameText& frame,
            const compose::ComposedStory& composed, const doc::Story& story, std::string_view text, double opacity,
            const geom::Affine& transform, bool vertical);

}  // namespace vt::pptx::text
