// The registry's one list of command families, in registry order, each by its `specs` function
// (families 1, 4, 44 and 45 through their `registry` submodule); a family of the core is placed by
// its constant from core_families.h. Nothing registers itself.

#include "engine/families.h"

#include <array>

#include "engine/cmd/anchored/commands.h"
#include "engine/cmd/book/book.h"
#include "engine/cmd/color_theme/color_theme.h"
#include "engine/cmd/colorsettings/colorsettings.h"
#include "engine/cmd/conditions/conditions.h"
#include "engine/cmd/datamerge/datamerge.h"
#include "engine/cmd/export/registry.h"
#include "engine/cmd/file/registry.h"
#include "engine/cmd/file_info/file_info.h"
#include "engine/cmd/find/find.h"
#include "engine/cmd/fonts/fonts.h"
#include "engine/cmd/index/index.h"
#include "engine/cmd/xml/xml.h"
#include "engine/cmd/xref/xref.h"
#include "engine/cmd/variables/variables.h"
#include "engine/cmd/interchange/interchange.h"
#include "engine/cmd/links/links.h"
#include "engine/cmd/library/library.h"
#include "engine/cmd/linked/linked.h"
#include "engine/cmd/lists/lists.h"
#include "engine/cmd/load_styles/load_styles.h"
#include "engine/cmd/mathexpr/mathexpr.h"
#include "engine/cmd/package/package.h"
#include "engine/cmd/media/media.h"
#include "engine/cmd/paste_svg/paste_svg.h"
#include "engine/cmd/pdflayers/pdflayers.h"
#include "engine/cmd/preflight/preflight.h"
#include "engine/cmd/prepress/prepress.h"
#include "engine/cmd/print/print.h"
#include "engine/cmd/spelling/spelling.h"
#include "engine/cmd/style/style.h"
#include "engine/cmd/table/registry.h"
#include "engine/cmd/text/tabs.h"
#include "engine/cmd/text/text.h"
#include "engine/cmd/toc/toc.h"
#include "engine/core_families.h"

namespace vt::engine {
namespace {

#ifdef VT_ENGINE_NO_PDF_WRITER
// The fuzzing tree leaves out the families that need the PDF writer.
std::vector<CommandSpec> not_landed() { return {}; }
#endif

// Each row pairs a family's name with the function that yields its specs, so the table holds
// callables rather than finished lists and can be constexpr. The trailing numbers count from 1,
// one more than the array index: family 5, edit, sits at index 4. Both branches of an #ifdef must
// give exactly one row under the same name, or every later family shifts by one between the two
// builds. The size is spelled out: a row too many fails to compile, but a row too few may not, as
// the tail is then filled with empty-initialised entries. Change 63 together with the rows.
constexpr std::array<Family, 63> k_families = {{
    {"file", cmd::file::registry::specs},  // 1 (its registry)
    {"file_info", cmd::file_info::specs},  // 2
    {"interchange", cmd::interchange::specs},  // 3
#ifdef VT_ENGINE_NO_PDF_WRITER
    {"export", not_landed},  // 4 (its registry; the fuzzing tree has no PDF writer)
#else
    {"export", cmd::export_::registry::specs},  // 4 (its registry)
#endif
    core_family::edit,  // 5
    {"paste_svg", cmd::paste_svg::specs},  // 6
    core_family::endnotes,  // 7
    core_family::editorial,  // 8
    core_family::object,  // 9
    core_family::anchors,  // 10
    core_family::articles,  // 11
    core_family::paths,  // 12
    core_family::flex,  // 13
#ifdef VT_ENGINE_NO_PDF_WRITER
    {"book", not_landed},  // 14 (the fuzzing tree has no PDF writer)
#else
    {"book", cmd::book::specs},  // 14
#endif
    core_family::buttons,  // 15
    core_family::captions,  // 16
    {"colorsettings", cmd::colorsettings::specs},  // 17
    {"color_theme", cmd::color_theme::specs},  // 18
    core_family::changes,  // 19
    {"conditions", cmd::conditions::specs},  // 20
    {"library", cmd::library::specs},  // 21
    {"lists", cmd::lists::specs},  // 22
    {"linked", cmd::linked::specs},  // 23
    {"mathexpr", cmd::mathexpr::specs},  // 24
    {"media", cmd::media::specs},  // 25
    {"pdflayers", cmd::pdflayers::specs},  // 26
    core_family::liquid,  // 27
    {"xml", cmd::xml::specs},  // 28
    core_family::strokes,  // 29
    core_family::scripts,  // 30
    core_family::states,  // 31
    core_family::transitions,  // 32
    core_family::path_type,  // 33
    core_family::qr,  // 34
    core_family::select,  // 35
#ifdef VT_ENGINE_NO_PDF_WRITER
    {"package", not_landed},  // 36 (the fuzzing tree has no PDF writer)
#else
    {"package", cmd::package::specs},  // 36
#endif
#ifdef VT_ENGINE_NO_PDF_WRITER
    {"print", not_landed},  // 37 (the fuzzing tree has no PDF writer)
#else
    {"print", cmd::print::specs},  // 37
#endif
    {"text", cmd::text::specs},  // 38
    core_family::thread,  // 39
    {"tabs", cmd::tabs::specs},  // 40
    {"style", cmd::style::specs},  // 41
#ifdef VT_ENGINE_NO_PDF_WRITER
    {"prepress", not_landed},  // 42 (the fuzzing tree has no PDF writer)
#else
    {"prepress", cmd::prepress::specs},  // 42
#endif
    {"load_styles", cmd::load_styles::specs},  // 43
    {"table", cmd::table::registry::specs},  // 44 (its registry)
    core_family::layout,  // 45 (its registry)
    core_family::overrides,  // 46
    core_family::prefs,  // 47
    core_family::inspect,  // 48
    {"find", cmd::find::specs},  // 49
    {"variables", cmd::variables::specs},  // 50
    {"toc", cmd::toc::specs},  // 51
    core_family::notes,  // 52
    {"xref", cmd::xref::specs},  // 53
    {"index", cmd::index::specs},  // 54
    {"anchored", cmd::anchored::specs},  // 55
    core_family::guides,  // 56
    core_family::rulers,  // 57
    {"links", cmd::links::specs},  // 58
    {"fonts", cmd::fonts::specs},  // 59
    {"spelling", cmd::spelling::specs},  // 60
    {"datamerge", cmd::datamerge::specs},  // 61
    core_family::interactive,  // 62
    {"preflight", cmd::preflight::specs},  // 63
}};

}  // namespace

// The span borrows the constant array, which has static storage, so callers may keep it for the
// life of the program. Since the array is initialised at compile time, this works even when called
// during another file's static initialisation.
std::span<const Family> families() { return k_families; }

// Every lookup below goes through here, so all callers share one object and references to it stay
// good until static destruction at exit.
const Registry& command_registry() {
  // A function-local static makes concurrent first callers wait until one of them has finished
  // building. If building throws, the static stays uninitialised and the next call tries again.
  // Nothing that runs during the build, a family's `specs` function included, may call
  // command_registry(), command_specs() or find_command(): entering this initialisation again on
  // the same thread is undefined behaviour. Such code can use families() instead, which does not
  // depend on the registry.
  static const Registry registry = Registry::from_families(families());
  return registry;
}

// The first call may pay for building the whole registry; later ones only read it.
std::span<const CommandSpec> command_specs() { return command_registry().specs(); }

// Searches the same registry that command_specs() lists, and likewise builds it when this is the
// first use. The id is only viewed, so its characters must stay alive during the call.
const CommandSpec* find_command(std::string_view id) { return command_registry().find(id); }

}  // namespace vt::engine
