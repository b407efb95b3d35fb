// Kerning, tracking and size steps.

#include "engine/cmd/text/kerning.h"

#include "base/json.h"

#include <cmath>

#include "doc/document.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/text/format.h"
#include "engine/cmd/text/steps.h"
#include "engine/cmd/text/story.h"
#include "engine/session.h"

namespace vt::engine::cmd::text {
namespace json = base::json;

namespace {

constexpr std::string_view k_kern_pair = "type.kernPair";
constexpr std::string_view k_kern_step = "type.kernStep";

/// `fmin`/`fmax` so that a NaN bound never wins.
double clamp(double v, double lo, double hi) { return std::fmax(lo, std::fmin(hi, v)); }

bool ends_line(char32_t c) { return c == U'\n' || c == U'\u2028'; }

/// The start of the character before the caret when it kerns a pair inside one line: the caret
/// on a boundary strictly inside the text, neither neighbour a line feed or forced line break.
std::optional<std::size_t> pair_start(const doc::Story& text, std::size_t caret) {
  // These tests come first because the two reads below need a character on each side of the caret.
  // In "AV" a caret at 1 gives 0, while carets at 0 and 2 give nothing.
  if (caret == 0 || caret >= text.len() || text.floor_char_boundary(caret) != caret) return std::nullopt;
  if (ends_line(char_at(text, caret)) || ends_line(char_before(text, caret))) return std::nullopt;
  return prev_scalar(text, caret);
}

// A missing key, a value that is not a number and params that are not an object all read as
// absent. `kern_step` then uses its default: "amount" given as a string is passed over, not
// refused.
std::optional<double> number_at(const json::Value& params, std::string_view key) {
  if (!params.is_object()) return std::nullopt;
  const auto it = params.find(key);
  if (it == params.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

// The finite test has to come before the clamp. `fmin` ignores a NaN, so clamping one would give
// the upper bound, 1000, instead of the fallback of 20.
double kerning_increment(const doc::Document& d) {
  const double inc = d.settings.kerning_increment;
  return std::isfinite(inc) ? clamp(inc, k_min_kerning_increment, k_max_kerning_increment)
                            : k_fallback_kerning_increment;
}

/// The paragraph's resolved character part; the default paragraph's past the last format.
doc::CharProps para_chars(const doc::Styles& styles, const doc::Story& text, std::size_t index) {
  static const doc::ParaFormat fallback;
  return styles.resolve_para(index < text.para_count() ? text.para_format(index) : fallback).second;
}

}  // namespace

// A lone caret between two characters of a line is handled here, as an edit of the character
// before it. Ranges, several targets and carets elsewhere go to `format_chars` with the value
// unread.
CmdResult kern_pair(Session& session, const json::Value& params) {
  // 1.
  if (!params.is_object() || !params.contains("kerning")) return std::unexpected(bad(k_kern_pair, "missing `kerning`"));
  const json::Value& value = params["kerning"];
  // 2.
  const std::vector<Target> targets = format_targets(session);
  // 3.
  std::optional<std::size_t> start;
  // An empty cell or an empty story in a selected frame also has start equal to end, so the text
  // selection is checked separately below before this counts as a caret.
  if (targets.size() == 1 && targets.front().start == targets.front().end) {
    auto state = session.doc();
    if (!state) return std::unexpected(std::move(state.error()));
    const Target& t = targets.front();
    if ((*state)->selection.text)
      if (const doc::Story* text = (*state)->doc->text_story(t.story, t.cell)) start = pair_start(*text, t.start);
  }
  // 5.
  if (!start) {
    json::Value attrs = json::Value::object();
    attrs["kerning"] = value;
    return format_chars(session, attrs);
  }
  // 4.1, 4.2
  doc::CharAttrs set;
  // The value is read before the pending format or the document is touched, so a refused value
  // leaves both as they were.
  if (auto read = set.set_json("kerning", value); !read) return std::unexpected(bad(k_kern_pair, read.error().message));
  std::vector<std::string> cleared;
  // Null means removing the override, so the key is also listed for `apply_char_attrs` to clear on
  // the pair.
  if (value.is_null()) cleared.emplace_back("kerning");
  // 4.3 The pending format lets go of kerning only; what it holds else stays in effect.
  if (const TypingFormat* pending = typing_format(session)) {
    // A copy is changed and then swapped in, since `typing_format` gives read-only access. If
    // kerning stayed pending, `effective_char_format` would lay it over the value set on the pair
    // below.
    auto next = std::make_shared<TypingFormat>(*pending);
    next->attrs.clear(doc::CharAttr::kerning);
    std::erase(next->cleared, std::string("kerning"));
    session.typing_format = std::move(next);
  }
  // 4.4
  const Target& caret = targets.front();
  // The kerning sits on the first character of the pair: in "AV" with the caret at 1, the range is
  // 0..1 and the A carries it.
  const Target pair[] = {{caret.cell, caret.story, *start, caret.start}};
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    apply_char_attrs(d, pair, set, cleared);
    return ok();
  });
}

// The amount is settled once, before the edit, and then added to each target: to tracking over a
// range, to kerning at a caret. Each change overwrites `result`, so the last one is reported.
CmdResult kern_step(Session& session, const json::Value& params) {
  // 1.
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  // 2.
  const double increment = kerning_increment(*(*state)->doc);
  // 3.
  double amount = 0.0;
  // A given `amount` wins over `steps`. With an increment of 20, `steps` of -3 gives -60, and
  // neither key gives 20.
  if (const auto given = number_at(params, "amount"))
    amount = *given;
  else
    amount = increment * number_at(params, "steps").value_or(1.0);
  if (!std::isfinite(amount)) return std::unexpected(bad(k_kern_step, "`amount` must be a number"));
  // The limit of 11000 is the full width of the kerning range, from -1000 to 10000, so one step
  // can still go from one end to the other.
  amount = clamp(amount, -k_max_kern_amount, k_max_kern_amount);
  // 4.
  const std::vector<Target> targets = format_targets(session);
  // 5.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    json::Value result = json::Value::object();
    const doc::Styles& styles = *d.styles;
    for (const Target& t : targets) {
      doc::Story* text = d.text_story_mut(t.story, t.cell);
      if (!text) continue;
      if (t.start < t.end) {
        // Only the paragraphs the range reaches, each without its line feed.
        for (const doc::ParaSpan& para : text->paras_touching(t.start, t.end)) {
          if (para.index >= text->para_count()) break;
          // With paragraphs 0..4 and 5..12, a range of 2..9 is cut to 2..4 and 5..9, leaving the
          // line feed at 4 alone. An empty paragraph gives an empty cut and is skipped.
          const std::size_t from = std::max(para.start, t.start), to = std::min(para.end, t.end);
          if (from >= to) continue;
          const doc::CharProps base = styles.resolve_para(text->para_format(para.index)).second;
          text->format_chars(from, to, [&](doc::CharFormat& f) {
            // The step starts from the resolved tracking, so a value that comes from a style
            // counts. Runs at 0 and 50 stepped by 20 become 20 and 70, keeping their difference
            // until a limit is met.
            const double tracking =
                clamp(styles.resolve_char(base, f).tracking + amount, k_min_kerning, k_max_kerning);
            f.over.set_tracking(tracking);
            result = json::Value::object();
            result["tracking"] = tracking;
          });
        }
      } else if (const std::size_t p = t.start; p > 0 && p <= text->len() && text->floor_char_boundary(p) == p) {
        // Unlike `pair_start`, this accepts a caret at the very end of the text, because just the
        // character before it is needed. An empty target at 0 has none and is left alone.
        const std::size_t q = prev_scalar(*text, p);
        const doc::CharProps base = para_chars(styles, *text, text->para_at(q));
        // Kerning of a kind other than manual counts as 0, so a step of 20 on it sets manual
        // kerning of 20.
        const doc::Kerning now = styles.resolve_char(base, text->format_after(q)).kerning;
        const double kerning =
            clamp((now.kind == doc::KerningKind::manual ? now.value : 0.0) + amount, k_min_kerning, k_max_kerning);
        text->format_chars(q, p, [&](doc::CharFormat& f) { f.over.set_kerning(doc::Kerning::manual(kerning)); });
        result = json::Value::object();
        result["kerning"] = kerning;
      }
    }
    return result;
  });
}

// One reported size is stepped and then set as an absolute value, so text of mixed sizes ends up
// all one size.
CmdResult step_size(Session& session, const json::Value&, double step) {
  // 1.
  const CmdResult attrs = selection_attrs(session, json::Value::object());
  if (!attrs) return attrs;
  // 2.
  double size = k_fallback_step_size;
  if (attrs->is_object())
    if (const auto chars = attrs->find("chars"); chars != attrs->end() && chars->is_object())
      if (const auto found = chars->find("size"); found != chars->end() && found->is_number()) size = found->get<double>();
  // 3, 4.
  json::Value set = json::Value::object();
  // Clamping here keeps the step inside the limits for character sizes: 1295 plus 2 becomes 1296,
  // and 1 minus 2 becomes 0.1.
  set["size"] = clamp(size + step, k_min_char_size, k_max_char_size);
  return format_chars(session, set);
}

}  // namespace vt::engine::cmd::text
