#pragma once
// The pieces of text attribute import with rules of their own: mojikumi rows, the composer, the CJK
// paragraph settings, the OpenType feature switches, applied conditions, whether a tab list needed
// repair. What they need of the importer comes in as parameters.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "doc/char_attrs.h"
#include "doc/condition.h"
#include "doc/mojikumi.h"
#include "doc/para_attrs.h"
#include "doc/tab_stops.h"
#include "idml/package_basics.h"
#include "idml/xml/tree.h"

namespace vt::idml::import {

/// One `OverrideMojikumiAkiType` row; the first value that is malformed or out of range fails it.
[[nodiscard]] std::expected<doc::MojikumiAki, IdmlError> mojikumi_row(const xml::El& row);

/// The composer an IDML `Composer` value names; unknown names are the paragraph composer.
[[nodiscard]] doc::Composer composer_in(std::string_view text);

/// The IDML switches of the OpenType features, in the order they are read.
struct OtfSwitch {
  std::string_view idml, tag;
};
[[nodiscard]] std::span<const OtfSwitch> otf_switches();

/// Replaces `attrs`' feature list with the one `element` states, when it states any feature.
void read_otf_features(const xml::El& element, doc::CharAttrs& attrs);

/// The condition names of the `AppliedConditions` attribute, in its order, through `names` (ids
/// without an entry dropped); `attrs` is left as it was when none is named.
void applied_conditions(const xml::El& element, const std::unordered_map<std::string, std::string>& names,
                        doc::CharAttrs& attrs);

/// A percentage text as a fraction, the decimal point moved two places rather than divided, so that
/// what `percent_text` wrote reads back as the very fraction; none unless finite.
[[nodiscard]] std::optional<double> percent_fraction(std::string_view text);
/// The fraction as a percentage text: its shortest digits with the point moved two places.
[[nodiscard]] std::string percent_text(double fraction);

/// A `Condition` element with its `Self` and `Name`; none without either. An indicator colour of
/// anything but three numbers is the default light blue.
[[nodiscard]] std::optional<std::pair<std::string, doc::Condition>> condition_of(const xml::El& element);

/// A count: raised to 0, its fraction dropped, saturating at 2^32 − 1.
[[nodiscard]] std::uint32_t counted(double v);

/// Whether the repaired tab list departs from the one read in a way the report should name.
[[nodiscard]] bool tab_list_repaired(std::span<const doc::TabStop> read, std::span<const doc::TabStop> repaired);

}  // namespace vt::idml::import
