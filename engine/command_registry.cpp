// The registry's one list of command families, in registry order. A family joins by replacing
// `not_landed` with its `specs` function (families 1, 4, 44 and 45 through their `registry`
// submodule); nothing registers itself.

#include <array>

#include "engine/cmd/anchors/anchors.h"
#include "engine/cmd/document_query.h"
#include "engine/cmd/edit/edit.h"
#include "engine/cmd/flex/flex.h"
#include "engine/cmd/guides/guides.h"
#include "engine/cmd/layout/registry.h"
#include "engine/cmd/object/object.h"
#include "engine/cmd/paths/paths.h"
#include "engine/cmd/prefs.h"
#include "engine/cmd/rulers.h"
#include "engine/cmd/scripts.h"
#include "engine/command.h"

namespace vt::engine {
namespace {

// Answers an empty table, so a row that uses it keeps its family's name and place while declaring
// no command. It has the same signature as a real `specs`, so putting a family's own function in
// its row changes nothing else in the list.
std::vector<CommandSpec> not_landed() { return {}; }

// Position matters beyond listing: `Registry::find` answers the first declaration among equal ids,
// so if rows 5 and 9 both declared one id, the command from "edit" would be found and the one from
// "object" would not. The size is written out and must follow the rows. With 64 rows the array
// does not compile, but with 62 it does, and the last entry is then value-initialized, with an
// empty name and a null `specs`. The table is constexpr, so it is ready before any dynamic
// initialization runs, and no family's function is called to make it.
constexpr std::array<Family, 63> k_families = {{
    {"file", not_landed},  // 1 (its registry)
    {"file_info", not_landed},  // 2
    {"interchange", not_landed},  // 3
    {"export", not_landed},  // 4 (its registry)
    {"edit", cmd::edit::specs},  // 5
    {"paste_svg", not_landed},  // 6
    {"endnotes", not_landed},  // 7
    {"editorial", not_landed},  // 8
    {"object", cmd::object::specs},  // 9
    {"anchors", cmd::anchors::specs},  // 10
    {"articles", not_landed},  // 11
    {"paths", cmd::paths::specs},  // 12
    {"flex", cmd::flex::specs},  // 13
    {"book", not_landed},  // 14
    {"buttons", not_landed},  // 15
    {"captions", not_landed},  // 16
    {"colorsettings", not_landed},  // 17
    {"color_theme", not_landed},  // 18
    {"changes", not_landed},  // 19
    {"conditions", not_landed},  // 20
    {"library", not_landed},  // 21
    {"lists", not_landed},  // 22
    {"linked", not_landed},  // 23
    {"mathexpr", not_landed},  // 24
    {"media", not_landed},  // 25
    {"pdflayers", not_landed},  // 26
    {"liquid", not_landed},  // 27
    {"xml", not_landed},  // 28
    {"strokes", not_landed},  // 29
    {"scripts", cmd::scripts::specs},  // 30
    {"states", not_landed},  // 31
    {"transitions", not_landed},  // 32
    {"path_type", not_landed},  // 33
    {"qr", not_landed},  // 34
    {"select", not_landed},  // 35
    {"package", not_landed},  // 36
    {"print", not_landed},  // 37
    {"text", not_landed},  // 38
    {"thread", not_landed},  // 39
    {"tabs", not_landed},  // 40
    {"style", not_landed},  // 41
    {"prepress", not_landed},  // 42
    {"load_styles", not_landed},  // 43
    {"table", not_landed},  // 44 (its registry)
    {"layout", cmd::layout::registry::specs},  // 45 (its registry)
    {"overrides", not_landed},  // 46
    {"prefs", cmd::prefs::specs},  // 47
    {"inspect", cmd::inspect::specs},  // 48
    {"find", not_landed},  // 49
    {"variables", not_landed},  // 50
    {"toc", not_landed},  // 51
    {"notes", not_landed},  // 52
    {"xref", not_landed},  // 53
    {"index", not_landed},  // 54
    {"anchored", not_landed},  // 55
    {"guides", cmd::guides::specs},  // 56
    {"rulers", cmd::rulers::specs},  // 57
    {"links", not_landed},  // 58
    {"fonts", not_landed},  // 59
    {"spelling", not_landed},  // 60
    {"datamerge", not_landed},  // 61
    {"interactive", not_landed},  // 62
    {"preflight", not_landed},  // 63
}};

}  // namespace

// A view of the static array, not a copy: it stays valid for the whole run, and making it calls no
// family's `specs`.
std::span<const Family> families() { return k_families; }

}  // namespace vt::engine
