#pragma once
// The program's command families and seams: library `vt_engine_families`, which links the engine
// core with the libraries built after it (composer, fonts, images, renderer), so that families
// reading them can join the one registry. The core's own families are in core_families.h.

#include <span>
#include <string_view>

#include "engine/command.h"
#include "engine/seams.h"

namespace vt::engine {

/// The 63 families of this build in registry order, each with its table (in the fuzzing tree, empty
/// for the five that need the PDF writer).
[[nodiscard]] std::span<const Family> families();

/// The process-wide registry, built once on first use (thread-safe) from `families()`.
[[nodiscard]] const Registry& command_registry();
[[nodiscard]] std::span<const CommandSpec> command_specs();
[[nodiscard]] const CommandSpec* find_command(std::string_view id);

/// The seams of the program's session: every seam filled from the libraries that have landed, the
/// rest at their defaults.
[[nodiscard]] Seams program_seams();

}  // namespace vt::engine

namespace vt::textimport {

/// Sets `import_text` to the text importers' entry (`textimport::import`).
void fill_seams(engine::Seams& seams);

}  // namespace vt::textimport

namespace vt::epub {

/// Sets what of the `epub` seam the EPUB library has built: `stylesheet_fonts`.
void fill_seams(engine::Seams& seams);

}  // namespace vt::epub
