// Placeholder text. The measuring compositions run on a scratch copy and go straight to the
// composer, so nothing of them reaches the document or the session's composition cache.

#include "engine/cmd/text/placeholder.h"

#include "base/json.h"

#include "compose/entry.h"
#include "doc/doc_error.h"
#include "doc/document.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/text/caret.h"
#include "engine/cmd/text/text.h"
#include "engine/session.h"

namespace vt::engine::cmd::text {
namespace json = base::json;

namespace {

constexpr std::string_view k_fill = "type.fillWithPlaceholder";

constexpr std::string_view k_source =
    "Qeno ellum quisque arcet velut tempora sint, ne veriora pareant laudemque fieri. Lorem novum strata ponet "
    "amicos, et tamen uti ferrum caelo tempus mollit. Quisque sinat oppida retro, nec tenuere longas animi semper "
    "vias. Sic erat, ut nostris ceperunt pectora verbis, mitescunt flamma solidos campos venti. Moventur iam nubes, "
    "aequora pontus, dum sidera fulgent tacito per inane meatu. Arbore sub magna ludunt pueri, linquunt aurea "
    "litora fluctus. Iamque tibi rursus ponet nova carmina vates, et longas umbras quaerit sub tegmine fagi. Omnia "
    "mutantur, nihil interit.";

// Returns a shorter view of the same characters, so the argument's storage must outlive the
// result. A string of nothing but white space comes back empty.
std::string_view trim_end(std::string_view s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

/// The frame the fill starts from: "frame", else the first selected item, else the text
/// selection's frame.
std::optional<doc::ItemId> frame_to_fill(const DocState& state, const json::Value& params) {
  if (const auto id = id_param(params, "frame")) return doc::ItemId{*id};
  if (!state.selection.items.empty()) return state.selection.items.front();
  if (state.selection.text && state.selection.text->frame) return state.selection.text->frame;
  return std::nullopt;
}

}  // namespace

const std::vector<std::string_view>& placeholder_sentences() {
  // Built once, on the first call. The views point into the literal behind k_source, which lasts
  // as long as the program, so callers may keep them.
  static const std::vector<std::string_view> sentences = [] {
    std::vector<std::string_view> out;
    std::string_view rest = k_source;
    for (std::size_t at = rest.find(". "); at != std::string_view::npos; at = rest.find(". ")) {
      // The two characters taken are the full stop and its space. Trimming drops the space and
      // keeps the stop, because placeholder_text adds its own separator after each sentence. The
      // closing sentence has no space after it, so the loop misses it and the remainder is pushed
      // separately.
      out.push_back(trim_end(rest.substr(0, at + 2)));
      rest.remove_prefix(at + 2);
    }
    if (!trim_end(rest).empty()) out.push_back(trim_end(rest));
    return out;
  }();
  return sentences;
}

std::expected<std::string, EngineError> placeholder_text(doc::Document& document, doc::StoryId story,
                                                         Measure measure) {
  const std::vector<std::string_view>& sentences = placeholder_sentences();
  std::string text;
  std::size_t paragraph = 0, in_paragraph = 0;
  // The measurement before, and how many paragraphs and bytes its text had.
  std::shared_ptr<const compose::ComposedStory> last;
  std::size_t last_paras = 0, last_len = 0;
  // A thread that never oversets ends the loop here, which bounds the work for a very large frame.
  // The result then still ends with the last separator.
  for (std::size_t j = 0; j < k_max_placeholder_sentences; ++j) {
    // 6.1
    text += sentences[j % sentences.size()];
    // The first paragraph takes two sentences: the first is followed by a space, the second by a
    // line end that raises paragraph to 1. paragraph therefore counts the line ends so far, and
    // paragraph + 1 is the number of paragraphs in the text, including an empty one after a final
    // line end.
    if (++in_paragraph < k_placeholder_paragraphs[paragraph % k_placeholder_paragraphs.size()]) {
      text += ' ';
    } else {
      text += '\n';
      in_paragraph = 0;
      ++paragraph;
    }
    // 6.2
    if (j % k_placeholder_measure_every != k_placeholder_measure_every - 1) continue;
    if (auto set = document.set_story_text(story, text); !set) return std::unexpected(EngineError::from(set.error()));
    compose::cache::ComposeOptions options;
    // Only the last paragraph measured before and those after it differ: the text only grows.
    if (measure == Measure::resumed && last && last->resume) {
      auto from = std::make_shared<compose::cache::Resume>();
      from->from = last;
      // Paragraph indexes, with the ends exclusive. The first measurement, after three sentences,
      // holds two paragraphs. The second, after six, holds three, so it gets first 1, old_end 2
      // and new_end 3: old paragraph 1 is replaced by new paragraphs 1 and 2, and paragraph 0 is
      // reused. The last old paragraph must be redone because later sentences may have been added
      // to it.
      from->first = last_paras - 1;
      from->old_end = last_paras;
      from->new_end = paragraph + 1;
      from->text_delta = static_cast<std::int64_t>(text.size()) - static_cast<std::int64_t>(last_len);
      options.resume = std::move(from);
    }
    auto composed = std::make_shared<const compose::ComposedStory>(compose::compose_story(document, story, options));
    if (!composed->is_overset()) {
      // These three describe the same measurement and must change together, or the next resume
      // would pair a composition with the wrong paragraph count or length.
      last = std::move(composed);
      last_paras = paragraph + 1;
      last_len = text.size();
      continue;
    }
    // Clamped to the text's length, since resize with a larger number would pad the string with
    // null characters.
    std::size_t cut = std::min<std::size_t>(composed->overset.value_or(text.size()), text.size());
    // With "Aa bb. Cc dd. " overset from byte 10, the last stop before it is at 5, so 6 bytes, "Aa
    // bb.", remain. If not even one sentence fits, no stop is found and the text is cut where the
    // overset begins.
    if (const std::size_t stop = std::string_view(text).substr(0, cut).rfind('.'); stop != std::string_view::npos)
      cut = stop + 1;
    text.resize(cut);
    break;
  }
  return text;
}

CmdResult fill_placeholder(Session& session, const json::Value& params) {
  // 1.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  // Taken back whole when the fill fails after a conversion: the conversion and the fill are one
  // step, and a failed command leaves nothing behind.
  const base::Shared<doc::Document> before = (*state)->doc;
  const doc::Selection selection_before = (*state)->selection;
  const std::uint64_t revision_before = (*state)->revision;
  // 2, 3.
  std::optional<doc::StoryId> story;
  // With no frame found, the story is left to story_of below. An id that names no item takes the
  // same path as a frame without text, so object.content decides what becomes of it.
  if (const std::optional<doc::ItemId> frame = frame_to_fill(**state, params)) {
    const doc::Item* item = (*state)->doc->item(*frame);
    if (const doc::TextFrame* text = item ? item->text_frame() : nullptr) {
      story = text->story;
    } else {
      json::Value args = json::Value::object();
      args["ids"] = json::Value::array({frame->value});
      args["type"] = "text";
      if (CmdResult converted = session.execute("object.content", args); !converted) return converted;
    }
  }
  const auto take_back = [&](EngineError error) -> CmdResult {
    // If the active document is still the same object, nothing was replaced and there is nothing
    // to restore. Otherwise document, selection and revision go back together, so that they match
    // one another.
    if (DocState* now = session.active(); now && !now->doc.same_object(before)) {
      now->doc = before;
      now->selection = selection_before;
      now->revision = revision_before;
    }
    return std::unexpected(std::move(error));
  };
  // 4.
  if (!story) story = story_of(session, params);
  if (!story) return take_back(bad(k_fill, "select a text frame"));
  // 5, 6.
  DocState* now = session.active();
  if (!now) return std::unexpected(EngineError::no_active_document());
  doc::Document scratch = *now->doc;
  auto text = placeholder_text(scratch, *story);
  if (!text) return take_back(std::move(text.error()));
  // 7.
  CmdResult filled = session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // The text may end in a separator when the sentence limit was reached. Left in, a final line
    // end would add an empty paragraph to the story.
    if (auto set = d.set_story_text(*story, trim_end(*text)); !set) return std::unexpected(EngineError::from(set.error()));
    return ok();
  });
  if (!filled) return take_back(std::move(filled.error()));
  return filled;
}

}  // namespace vt::engine::cmd::text
