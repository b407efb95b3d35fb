/*
 * Gathers what the part writers share and answers their lookups of version, edition, names and
 * default attributes. The constructor derives its tables from the document once, and a `Writer`
 * keeps only a reference to that document, so the document has to outlive it. Style references run
 * through `grouped_name`, which reads `group_paths`; that map starts out empty and must be filled
 * before references to grouped styles are asked for. Edition lookups compare stored names with
 * fixed translations, and `observed` fills its cache even on a const `Writer`.
 */
#include "indd/idml/state.h"

#include <fmt/format.h>

#include <array>

#include "base/name_escape.h"
#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/format.h"
#include "indd/record.h"

namespace vt::indd::idml {

namespace {

// The bounds of a row are inclusive and a minor in no row passes through unchanged: 17.3 becomes
// 17.0, while 20.2 falls between the two rows for 20 and stays 20.2.
std::uint32_t corrected_minor(std::uint32_t major, std::uint32_t minor) {
  struct Row {
    std::uint32_t major, from, to, written;
  };
  static constexpr Row rows[] = {
      {9, 1, 2, 0}, {11, 1, 1, 0}, {14, 3, 3, 0}, {16, 3, 4, 2}, {17, 1, 4, 0},
      {18, 1, 4, 0}, {19, 1, 2, 0}, {20, 1, 1, 0}, {20, 5, 5, 4},
  };
  for (const Row& r : rows)
    if (r.major == major && minor >= r.from && minor <= r.to) return r.written;
  return minor;
}

// Malformed input and a real zero both come back as 0, so a caller cannot tell them apart.
std::uint32_t parse_part(std::string_view s) {
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return 0;
  std::uint64_t v = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    // Checking after every digit keeps `v` within 32 bits before the next multiplication, so the
    // 64-bit value cannot overflow however long the text is. "4294967295" is accepted and
    // "4294967296" gives 0.
    if (v > 0xFFFFFFFFu) return 0;
  }
  return static_cast<std::uint32_t>(v);
}

// Keeps two failures apart: `none` when no name is stored, `unknown` when one is stored but equals
// no row. The comparison is exact, so a different case or an added blank already gives `unknown`.
Edition match(const std::optional<std::string>& name, std::span<const std::pair<std::string_view, Edition>> table) {
  if (!name) return Edition::none;
  for (const auto& [text, edition] : table)
    if (*name == text) return edition;
  return Edition::unknown;
}

}  // namespace

std::string dom_version(const model::document::Document& document) {
  const std::uint32_t major = document.major;
  std::uint32_t minor = document.minor;
  // A header of 20.0 with a save record of (20, 5) takes minor 5, which is then corrected to 4; a
  // record of (19, 5) is ignored and leaves 20.0.
  if (document.writer_version && document.writer_version->first == major) minor = document.writer_version->second;
  return fmt::format("{}.{}", major, corrected_minor(major, minor));
}

std::pair<std::uint32_t, std::uint32_t> parse_dom_version(std::string_view text) {
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) return {parse_part(text), 0};
  const std::string_view rest = text.substr(dot + 1);
  // Anything after a second dot is dropped, so "20.4.1" gives {20, 4}; "20." has an empty minor
  // and gives {20, 0}.
  return {parse_part(text.substr(0, dot)), parse_part(rest.substr(0, rest.find('.')))};
}

Edition edition_of_black(const std::optional<std::string>& name) {
  static constexpr std::pair<std::string_view, Edition> names[] = {
      {"Black", Edition::english},
      {"Noir", Edition::french},
      {"Schwarz", Edition::german},
      {"Zwart", Edition::dutch},
      {"Nero", Edition::italian},
      {"검정", Edition::korean},
      {"黒", Edition::japanese},
      {"黑色", Edition::chinese},
      {"Černá", Edition::czech},
      {"Preto", Edition::portuguese},
      {"Черный", Edition::russian},
  };
  return match(name, names);
}

// Chinese has two rows, one for each script, that lead to the same edition. Czech, Portuguese and
// Russian have no row here, so a name in those languages gives `unknown`, although
// `edition_of_black` can return these editions.
Edition edition_of_assignment(const std::optional<std::string>& name) {
  static constexpr std::pair<std::string_view, Edition> names[] = {
      {"Unassigned InCopy Content", Edition::english},
      {"Contenu InCopy non affecté", Edition::french},
      {"Nicht zugewiesener InCopy-Inhalt", Edition::german},
      {"Niet toegewezen InCopy-inhoud", Edition::dutch},
      {"Contenuto InCopy non assegnato", Edition::italian},
      {"할당되지 않은 InCopy 내용",
       Edition::korean},
      {"アサインされていない InCopy の内容",
       Edition::japanese},
      {"未指定的 InCopy 內容", Edition::chinese},
      {"未指定的 InCopy 内容", Edition::chinese},
  };
  return match(name, names);
}

// `idml::` is needed in the initialiser because the member `dom_version` hides the function of the
// same name.
Writer::Writer(const model::document::Document& doc, std::string name)
    : dom_version(idml::dom_version(doc)),
      file_name(std::move(name)),
      document(doc),
      section_ranges(pages::section_ranges(doc)),
      page_sections(pages::page_sections(doc)) {
  pages::AlternateLayouts layouts = pages::alternate_layouts(doc);
  layout_lengths = std::move(layouts.lengths);
  layout_pages = std::move(layouts.pages);
  for (const auto& layer : doc.layers)
    if (!layer.first) written_layers.insert(layer.uid);
  for (const auto& story : doc.stories)
    if (story.endnote_story) endnote_stories.insert(story.uid);
}

Edition Writer::saving_edition() const { return edition_of_black(document.black_name); }

Edition Writer::edition() const { return edition_of_assignment(document.assignment_string); }

// The segments are views into `group_paths` and `name`, joined before either can change. A style
// with no entry in the map has a path of just its own name.
std::string Writer::grouped_name(std::uint32_t uid, std::string_view name, bool built_in) const {
  std::vector<std::string_view> segments;
  if (const auto it = group_paths.find(uid); it != group_paths.end())
    segments.assign(it->second.begin(), it->second.end());
  segments.push_back(name);
  return format::style_name(format::style_path(segments), built_in);
}

// The native name is used only when three things hold: a script other than 0 is recorded, the
// family is in that script, and the native name is not empty. The two returned names differ only
// for a built-in family.
std::pair<std::string, std::string> Writer::family_names(const model::font::FontFamily& family) const {
  const bool alternate = document.users_script && *document.users_script != 0 &&
                         family.writing_script == *document.users_script &&
                         !family.native_name.empty();
  const std::string& name = alternate ? family.native_name : family.name;
  return {family.builtin ? object::builtin_key(name) : name, name};
}

std::string Writer::style_ref(std::optional<std::uint32_t> uid, bool paragraph) const {
  const std::string_view kind = paragraph ? "ParagraphStyle" : "CharacterStyle";
  // A missing uid and a uid the document does not hold end in the same fallback, so a reference is
  // written in either case. The fallbacks are literals already in reference form and skip the
  // escaping.
  if (uid)
    if (const auto it = document.styles.find(*uid); it != document.styles.end())
      return fmt::format("{}/{}", kind, base::escape_name(grouped_name(*uid, it->second.name, it->second.builtin)));
  return paragraph ? "ParagraphStyle/$ID/NormalParagraphStyle" : "CharacterStyle/$ID/[No character style]";
}

void Writer::package_root(vt::idml::xml::Xml& x, std::string_view kind) const {
  x.start(fmt::format("idPkg:{}", kind)).attr("xmlns:idPkg", k_packaging_namespace).attr("DOMVersion", dom_version);
}

SharedAttrs Writer::observed(std::string_view key) const {
  // The map's transparent comparison finds a `string_view` without building a string; one is
  // allocated only on a miss, when the entry is added.
  if (const auto it = observed_cache.find(key); it != observed_cache.end()) return it->second;
  auto attrs = std::make_shared<const values::Attrs>(values::element_attrs(key, document.major));
  observed_cache.emplace(std::string(key), attrs);
  return attrs;
}

}  // namespace vt::indd::idml
