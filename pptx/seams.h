#pragma once
// The presentation writer behind "file.exportPptx".

namespace vt::engine {
struct Seams;
}

namespace vt::pptx {

/// Sets the session's `pptx` seam to `export_pptx`; nothing is taken as unshowable yet.
void fill_seams(engine::Seams& seams);

}  // namespace vt::pptx
