/*
 * Writes the document's languages as Language elements and decides the vendor text of their
 * hyphenation and spelling attributes. languages() sorts pointers to the model's entries, derives
 * each name once and then takes the quotes from the first source that has them: the model, the
 * table of defaults, or the small fixed table. vendor() turns a vendor code and name into text,
 * with the two language lists telling which languages the default vendor serves.
 */
#include <algorithm>
#include <array>
#include <vector>

#include "base/name_escape.h"
#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/defaults.h"
#include "indd/idml/designmap/resources.h"
#include "indd/idml/format.h"
#include "indd/idml/state.h"

namespace vt::indd::idml::families {

namespace {

// Goes beyond the spelling list by Arabic, Vietnamese, en_US+Medical and ko_KR. The array size
// must match the entries: a size too large would leave empty names at the end, which a language
// with an empty name would match.
constexpr std::array<std::string_view, 33> k_hyphenation{
    "Albanian", "Arabic", "Byelorussian", "Chinese: Hong Kong", "Chinese: Simplified", "Chinese: Taiwan", "Chinese: Traditional",
    "Icelandic", "Japanese", "Korean", "Neutral", "Vietnamese", "cy_GB", "en_US+Medical", "eu_ES", "fo_FO", "fy_NL", "ga_IE",
    "gl_ES", "gv_GB", "ko_KR", "la_VA", "lb_LU", "mk_MK", "mn_MN", "ms_MY", "ne_NE", "oc_FR", "sr_RS", "sr_RS-Cyr", "sr_RS-Lat",
    "tk_TM", "uz_UZ"};
constexpr std::array<std::string_view, 29> k_spelling{
    "Albanian", "Byelorussian", "Chinese: Hong Kong", "Chinese: Simplified", "Chinese: Taiwan", "Chinese: Traditional",
    "Icelandic", "Japanese", "Korean", "Neutral", "cy_GB", "eu_ES", "fo_FO", "fy_NL", "ga_IE", "gl_ES", "gv_GB", "la_VA",
    "lb_LU", "mk_MK", "mn_MN", "ms_MY", "ne_NE", "oc_FR", "sr_RS", "sr_RS-Cyr", "sr_RS-Lat", "tk_TM", "uz_UZ"};

struct FixedQuotes {
  std::string_view name, single, double_;
};
// Only for languages that neither the document nor the table of defaults gives quotes.
constexpr std::array<FixedQuotes, 4> k_fixed_quotes{{
    {"Korean", "''", "\"\""},
    {"Japanese", "''", "\"\""},
    {"Hebrew", "''", "\"\""},
    {"Romanian", "\u201a\u2019", "\u201e\u201d"},
}};

constexpr std::string_view k_no_language = "$ID/[No Language]";

// The test is on the language, not on the name passed in, so for "Neutral" the primary and
// sublanguage names become "$ID/[No Language]" too.
std::string idml_name(const model::settings::Language& l, std::string_view name) {
  return l.name == "Neutral" ? std::string(k_no_language) : object::builtin_key(name);
}

}  // namespace

std::span<const std::string_view> hyphenation_languages() { return k_hyphenation; }
std::span<const std::string_view> spelling_languages() { return k_spelling; }

std::optional<std::string> vendor(const model::settings::Language& language, std::uint8_t kind, std::string_view name,
                                  std::span<const std::string_view> list) {
  switch (kind) {
    case 0:
      // The list holds model names, so the raw name is looked up: "Neutral" matches here although
      // it is written as "$ID/[No Language]". Code 0 with a name yields no attribute.
      if (name.empty() && std::ranges::find(list, std::string_view(language.name)) != list.end()) return "$ID/";
      return std::nullopt;
    case 1: return std::string(name);
    case 3: return "$ID/";
    case 10: return object::builtin_key(name);
    default: return std::nullopt;
  }
}

void languages(const Writer& w, vt::idml::xml::Xml& x) {
  std::vector<const model::settings::Language*> sorted;
  for (const auto& l : w.document.languages) sorted.push_back(&l);
  std::ranges::stable_sort(sorted, {}, &model::settings::Language::uid);
  for (const model::settings::Language* l : sorted) {
    const std::string name = idml_name(*l, l->name);
    x.start("Language").attr("Self", "Language/" + base::escape_name(name)).attr("Name", name);
    // One kind of quotes in the model is enough to bypass both tables, so a language with only
    // single quotes gets no default double quotes.
    if (l->single_quotes || l->double_quotes) {
      x.attr_opt("SingleQuotes", l->single_quotes).attr_opt("DoubleQuotes", l->double_quotes);
    } else if (const auto row = values::keyed("Language", name)) {
      if (const auto q = row->attr("SingleQuotes")) x.attr("SingleQuotes", *q);
      if (const auto q = row->attr("DoubleQuotes")) x.attr("DoubleQuotes", *q);
    } else if (const auto* fixed = std::ranges::find(k_fixed_quotes, std::string_view(l->name), &FixedQuotes::name);
               fixed != k_fixed_quotes.end()) {
      x.attr("SingleQuotes", fixed->single).attr("DoubleQuotes", fixed->double_);
    }
    x.attr("PrimaryLanguageName", idml_name(*l, l->primary_name)).attr("SublanguageName", idml_name(*l, l->sublanguage_name));
    x.attr("Id", std::to_string(l->id));
    if (const auto v = vendor(*l, l->hyphenation_vendor.first, l->hyphenation_vendor.second, k_hyphenation))
      x.attr("HyphenationVendor", *v);
    if (const auto v = vendor(*l, l->spelling_vendor.first, l->spelling_vendor.second, k_spelling)) x.attr("SpellingVendor", *v);
    x.end();
  }
}

}  // namespace vt::indd::idml::families
