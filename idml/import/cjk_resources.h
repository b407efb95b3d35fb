#pragma once
// East Asian typesetting resources of a package, read before any style or story so that their
// references resolve: composite fonts and mojikumi tables into the style sheets, kinsoku sets into
// the importer's map by `Self` (`Importer::read_cjk_tables`, cjk_resources.cpp).

#include "doc/composite_font.h"
#include "doc/kinsoku.h"
#include "idml/xml/tree.h"

namespace vt::idml::import {

// A `CompositeFontEntry` is read by `composite_font_entry` (idml/import/list_entries.h).

}  // namespace vt::idml::import
