/*
 * Writes text variables as TextVariable elements with at most one settings child each.
 * text_variables() sorts pointers by name, drops repeats and hands each remaining variable to
 * settings(), which picks the child by class id. The first switch there uses values from the
 * model, the second writes constant children for variables flagged with `defaults`. Option words
 * whose position is uncertain pass through agreed(), so an attribute is left out rather than given
 * a doubtful value.
 */
#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "idml/xml/write.h"
#include "indd/document.h"
#include "indd/idml/designmap.h"
#include "indd/idml/designmap/resources.h"
#include "indd/idml/format.h"
#include "indd/idml/state.h"

namespace vt::indd::idml::families {

namespace {

using model::variable::TextVariable;

constexpr std::uint32_t k_output_date = 0xCAA1, k_custom_text = 0xCAA3, k_file_name = 0xCAA6, k_last_page = 0xCAA8,
                        k_chapter_number = 0xCAA9, k_match_paragraph_style = 0xCAAA, k_modification_date = 0xCAAB,
                        k_creation_date = 0xCAAC, k_live_caption = 0xCAC0;

/// The ideographic space, which the texts carry as "^(".
std::string escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    if (text.substr(at).starts_with("\u3000")) {
      out += "^(";
      // U+3000 takes three bytes in UTF-8, so the whole sequence is stepped over; other bytes are
      // copied one at a time, which leaves other multi-byte characters intact.
      at += 3;
    } else {
      out += text[at++];
    }
  }
  return out;
}

/// The model reads the option words without saying which holds which code; only a value every
/// candidate word agrees on is known.
std::optional<std::uint32_t> agreed(std::initializer_list<std::uint32_t> words) {
  // If no two neighbours differ, all words are equal: {0, 0, 0} gives 0, {0, 1} gives none. The
  // list must not be empty, since its first word is read.
  if (std::ranges::adjacent_find(words, std::ranges::not_equal_to{}) != words.end()) return std::nullopt;
  return *words.begin();
}

/// TextBefore, the Format when given, TextAfter; empty texts without settings.
void texts(vt::idml::xml::Xml& x, const TextVariable& v, std::optional<std::string_view> format = std::nullopt) {
  x.attr("TextBefore", v.settings ? escaped(v.settings->text_before) : std::string());
  if (format) x.attr("Format", *format);
  x.attr("TextAfter", v.settings ? escaped(v.settings->text_after) : std::string());
}

void settings(const Writer& w, vt::idml::xml::Xml& x, const TextVariable& v) {
  const auto* s = v.settings ? &*v.settings : nullptr;
  switch (v.class_id) {
    case k_match_paragraph_style: {
      x.start("MatchParagraphStylePreference");
      if (s || v.defaults) texts(x, v);
      x.attr("AppliedParagraphStyle", w.style_ref(v.style, true));
      // The second word is the style; the search strategy and the change-case code are the first
      // and the third in some order.
      const auto code = s ? agreed({s->options[0], s->options[2]}) : std::nullopt;
      // With both words 0 their order does not matter, so FirstOnPage and None are both written.
      // Both words 1 settle only the search strategy, because 1 is not matched as a change-case
      // code; differing words, such as 0 and 0xCAC9, give neither attribute.
      if (code == 0u) x.attr("SearchStrategy", "FirstOnPage");
      else if (code == 1u) x.attr("SearchStrategy", "LastOnPage");
      if (code == 0u || code == 0xCAC9u) x.attr("ChangeCase", "None");
      else if (code == 0xCAD0u) x.attr("ChangeCase", "Sentencecase");
      if (v.defaults || code == 0u || code == 1u) x.attr("DeleteEndPunctuation", "false");
      x.end();
      return;
    }
    case k_output_date:
    case k_modification_date:
    case k_creation_date:
      x.start("DateVariablePreference");
      if (s || v.defaults) texts(x, v, v.format);
      else x.attr("Format", v.format);
      x.end();
      return;
    case k_chapter_number:
      // Without settings this leaves the first switch, and the second has no case for chapter
      // numbers, so no child is written even with `defaults` set.
      if (!s) break;
      x.start("ChapterNumberVariablePreference");
      {
        const auto code = agreed({s->options[0], s->options[1], s->options[2]});
        texts(x, v, code == 0u ? std::optional<std::string_view>("Current")
                    : code == 0x4C15u ? std::optional<std::string_view>("Arabic")
                                      : std::nullopt);
      }
      x.end();
      return;
    default: break;
  }
  if (!v.defaults) return;
  switch (v.class_id) {
    case k_file_name:
      x.start("FileNameVariablePreference").attr("TextBefore", "").attr("IncludePath", "false");
      x.attr("IncludeExtension", "false").attr("TextAfter", "").end();
      break;
    case k_custom_text:
      // The three ends close Contents, Properties and the preference, which leaves the custom text
      // empty.
      x.start("CustomTextVariablePreference").start("Properties").start("Contents").attr("type", "string").end().end().end();
      break;
    case k_last_page:
      x.start("PageNumberVariablePreference").attr("TextBefore", "").attr("Format", "Current");
      x.attr("TextAfter", "").attr("Scope", "SectionScope").end();
      break;
    case k_live_caption:
      x.start("CaptionMetadataVariablePreference").attr("TextBefore", "");
      x.attr("MetadataProviderName", "$ID/#LinkInfoNameStr").attr("TextAfter", "").end();
      break;
    default: break;
  }
}

}  // namespace

void text_variables(const Writer& w, vt::idml::xml::Xml& x) {
  std::vector<const TextVariable*> sorted;
  sorted.reserve(w.document.text_variables.size());
  for (const TextVariable& v : w.document.text_variables) sorted.push_back(&v);
  std::ranges::stable_sort(sorted, {}, &TextVariable::name);
  // Instances name their variable by name: a second of one name would repeat the first's Self.
  std::set<std::string> written;
  for (const TextVariable* v : sorted) {
    std::string name = format::variable_name(v->name);
    // Compared after control characters are encoded, as that is the form used in Self. The stable
    // sort keeps model order among equal names, so the first in the model is the one written.
    if (!written.insert(name).second) continue;
    x.start("TextVariable").attr("Self", "dTextVariablen" + name).attr("Name", name);
    if (const auto type = v->type_name()) x.attr("VariableType", *type);
    settings(w, x, *v);
    x.end();
  }
}

}  // namespace vt::indd::idml::families
