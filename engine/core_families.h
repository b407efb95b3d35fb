/*
 * Pairs the name of each core command family with the function that makes its table, as constants
 * that a family list can copy into a constexpr array. Only the function's address is stored, so
 * including this header builds no table; the declarations are made when a registry calls `specs`.
 * The constants have their own namespace, which keeps `core_family::edit` apart from the namespace
 * `cmd::edit` that it points into.
 */
#pragma once
// The command families the engine core builds: those that need only the document model and the
// native format. Each is a named constant so that the one list of all families (families.cpp in
// `vt_engine_families`) places it by name without spelling it again; `core_families()` lists
// them in the same relative order, which that library's tests check.

#include "engine/cmd/anchors/anchors.h"
#include "engine/cmd/articles/articles.h"
#include "engine/cmd/buttons/buttons.h"
#include "engine/cmd/captions/captions.h"
#include "engine/cmd/changes/changes.h"
#include "engine/cmd/document_query.h"
#include "engine/cmd/edit/edit.h"
#include "engine/cmd/editorial/editorial.h"
#include "engine/cmd/endnotes/endnotes.h"
#include "engine/cmd/flex/flex.h"
#include "engine/cmd/guides/guides.h"
#include "engine/cmd/interactive/interactive.h"
#include "engine/cmd/layout/registry.h"
#include "engine/cmd/liquid/liquid.h"
#include "engine/cmd/notes/notes.h"
#include "engine/cmd/object/object.h"
#include "engine/cmd/overrides/overrides.h"
#include "engine/cmd/path_type/path_type.h"
#include "engine/cmd/paths/paths.h"
#include "engine/cmd/prefs.h"
#include "engine/cmd/qr/qr.h"
#include "engine/cmd/rulers.h"
#include "engine/cmd/scripts.h"
#include "engine/cmd/select/select.h"
#include "engine/cmd/states/states.h"
#include "engine/cmd/strokes/strokes.h"
#include "engine/cmd/thread/thread.h"
#include "engine/cmd/transitions/transitions.h"
#include "engine/command.h"

namespace vt::engine::core_family {

inline constexpr Family edit{"edit", cmd::edit::specs};
inline constexpr Family endnotes{"endnotes", cmd::endnotes::specs};
inline constexpr Family editorial{"editorial", cmd::editorial::specs};
inline constexpr Family object{"object", cmd::object::specs};
inline constexpr Family anchors{"anchors", cmd::anchors::specs};
inline constexpr Family articles{"articles", cmd::articles::specs};
inline constexpr Family paths{"paths", cmd::paths::specs};
inline constexpr Family flex{"flex", cmd::flex::specs};
inline constexpr Family buttons{"buttons", cmd::buttons::specs};
inline constexpr Family captions{"captions", cmd::captions::specs};
inline constexpr Family changes{"changes", cmd::changes::specs};
inline constexpr Family liquid{"liquid", cmd::liquid::specs};
inline constexpr Family strokes{"strokes", cmd::strokes::specs};
inline constexpr Family scripts{"scripts", cmd::scripts::specs};
inline constexpr Family states{"states", cmd::states::specs};
inline constexpr Family transitions{"transitions", cmd::transitions::specs};
inline constexpr Family path_type{"path_type", cmd::path_type::specs};
inline constexpr Family qr{"qr", cmd::qr::specs};
// Inside `core_family` this name does not clash with the POSIX function `select` at global scope.
inline constexpr Family select{"select", cmd::select::specs};
inline constexpr Family thread{"thread", cmd::thread::specs};
// The table comes from the nested `registry` namespace, unlike the other families, whose `specs`
// sits directly in their own.
inline constexpr Family layout{"layout", cmd::layout::registry::specs};
inline constexpr Family overrides{"overrides", cmd::overrides::specs};
inline constexpr Family prefs{"prefs", cmd::prefs::specs};
inline constexpr Family inspect{"inspect", cmd::inspect::specs};
inline constexpr Family notes{"notes", cmd::notes::specs};
inline constexpr Family guides{"guides", cmd::guides::specs};
inline constexpr Family rulers{"rulers", cmd::rulers::specs};
// A further core family needs its header included above, a constant here, and a row in
// `k_core_families` with the array's size raised to match. The constant alone adds no command to
// the core's registry.
inline constexpr Family interactive{"interactive", cmd::interactive::specs};

}  // namespace vt::engine::core_family
