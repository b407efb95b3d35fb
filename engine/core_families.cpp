/*
 * Lists the core's command families in registry order and joins them, on first use, into one
 * registry that later calls share.
 */
#include <array>

#include "engine/core_families.h"

namespace vt::engine {
namespace {

// The size must follow the rows: one too many does not compile, while one too few leaves a last
// entry with a null `specs`.
constexpr std::array<Family, 28> k_core_families = {
    core_family::edit,    core_family::endnotes, core_family::editorial, core_family::object,  core_family::anchors, core_family::articles,
    core_family::paths,   core_family::flex,     core_family::buttons, core_family::captions, core_family::changes, core_family::liquid,
    core_family::strokes, core_family::scripts,  core_family::states,  core_family::transitions, core_family::path_type, core_family::qr,
    core_family::select,
    core_family::thread,
    core_family::layout,
    core_family::overrides,
    core_family::prefs,   core_family::inspect, core_family::notes,   core_family::guides,
    core_family::rulers,  core_family::interactive,
};

}  // namespace

std::span<const Family> core_families() { return k_core_families; }

const Registry& core_registry() {
  static const Registry registry = Registry::from_families(core_families());
  return registry;
}

}  // namespace vt::engine
