#pragma once
// The session's image seam filled from the image decoders and the renderer: the pixels of a placed
// file, which the clipping-path tracer samples. The engine core links neither.

#include "engine/seams.h"

namespace vt::engine {

/// Sets `decode_pixmap`: a bitmap decoded on the sampling grid the tracer asks for (never whole
/// where the codec allows) and premultiplied, or with no bound whole and straight, as the Eyedropper
/// reads it; a PDF, SVG or EPS page through the renderer.
void fill_image_seams(Seams& seams);

}  // namespace vt::engine
