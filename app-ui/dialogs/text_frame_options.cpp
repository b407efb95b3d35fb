// Text Frame Options: the fields seeded once from the target frame, and OK as one
// "object.textFrameOptions" that sends only what the user edited, so several frames with
// different settings each keep their own for the rest. The body is text_frame_sections.cpp.

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "app-ui/kit/app_core.h"
#include "app-ui/dialogs/kit.h"
#include "app-ui/dialogs/object_dialogs.h"
#include "base/enum_names.h"
#include "doc/document.h"
#include "doc/text_frame.h"
#include "engine/session.h"
#include "geom/units.h"

namespace vt::app_ui::dialogs {
namespace {

using Json = base::json::Value;

// Keys both tables filled at the end of the file, so the body and its OK are found under one name.
constexpr std::string_view k_id = "textFrameOptions";
constexpr std::string_view k_command = "object.textFrameOptions";

/// The seed record of `o` on an item `width` wide, measures in `unit`.
Json seed_record(const engine::DocState* active, const doc::TextFrameOptions& o, double width, geom::Unit unit) {
  // Measures are seeded as text in the dialog's unit, the same form a text field holds, and are
  // read back through Params::measure.
  const auto measure = [&](double points) { return geom::format_measure(points, unit); };
  std::string grid_start, grid_increment, grid_relative;
  // The grid fields are filled even when the frame has no grid of its own: first from the frame,
  // then from the document, then from the defaults. Ticking the custom grid box therefore starts
  // from readable values.
  if (o.baseline_grid) {
    grid_start = measure(o.baseline_grid->start);
    grid_increment = measure(o.baseline_grid->increment);
    grid_relative = base::name_of(o.baseline_grid->relative_to);
  } else if (active) {
    const doc::BaselineGrid& g = active->doc->settings.baseline_grid;
    grid_start = measure(g.start);
    grid_increment = measure(g.increment);
    // A document grid fills in one of two names here. The body's list also offers "frame" and
    // "inset", which can come only from a frame's own grid or from the user.
    grid_relative = g.relative_to == doc::GridRelative::top_margin ? "margin" : "page";
  } else {
    grid_start = measure(k_default_grid_start);
    grid_increment = measure(k_default_grid_increment);
    grid_relative = "page";
  }
  // An index past the end of the names would read outside the array, so it becomes 4, the middle
  // of the three by three squares (row 1, column 1).
  const std::size_t reference = o.auto_size_ref < k_reference_names.size() ? o.auto_size_ref : 4;
  // Each key in k_text_frame_keys is looked up in this record when the fields are seeded, so a new
  // field needs an entry in both. The insets are stored in the order top, left, bottom, right. The
  // rule weight is written in points whatever the dialog's unit, and edited_options reads it back
  // the same way.
  return Json{{"columns", o.columns},
              {"gutter", measure(o.gutter)},
              {"columnsKind", base::name_of(o.columns_kind)},
              {"columnWidth", measure(shown_column_width(o, width))},
              {"balanceColumns", o.balance_columns},
              {"ignoreWrap", o.ignore_wrap},
              {"firstBaseline", base::name_of(o.first_baseline)},
              {"firstBaselineMin", measure(o.first_baseline_min)},
              {"insetTop", measure(o.inset[0])},
              {"insetLeft", measure(o.inset[1])},
              {"insetBottom", measure(o.inset[2])},
              {"insetRight", measure(o.inset[3])},
              {"verticalJustification", base::name_of(o.vertical_justification)},
              {"columnRule", o.column_rule},
              {"columnRuleWeight", geom::format_measure(o.column_rule_weight, geom::Unit::points)},
              {"columnRuleColor", o.column_rule_color},
              {"columnRuleTint", tint_percent_text(o.column_rule_tint)},
              {"columnRuleTopInset", measure(o.column_rule_top_inset)},
              {"columnRuleBottomInset", measure(o.column_rule_bottom_inset)},
              {"columnRuleOffset", measure(o.column_rule_offset)},
              {"autoSize", base::name_of(o.auto_size)},
              {"autoSizeReference", k_reference_names[reference]},
              {"useMinimumHeight", o.auto_size_use_min_height},
              {"minimumHeight", measure(o.auto_size_min_height)},
              {"useMinimumWidth", o.auto_size_use_min_width},
              {"minimumWidth", measure(o.auto_size_min_width)},
              {"noLineBreaks", o.auto_size_no_line_breaks},
              {"customGrid", o.baseline_grid.has_value()},
              {"gridStart", grid_start},
              {"gridIncrement", grid_increment},
              {"gridRelativeTo", grid_relative}};
}

/// Builds the argument object step by step; the first failed check ends it.
class Params {
 public:
  // Keeps a reference, so the dialog must outlive this object.
  explicit Params(const Dialog& d) : d_(d) {}

  // The namespace is spelled out because this member hides the free function of the same name.
  [[nodiscard]] bool edited(std::string_view key) const { return dialogs::edited(d_, key); }
  /// A failed check's message.
  static std::unexpected<std::string> fail(std::string_view reason) {
    return std::unexpected(fmt::format("Text Frame Options: {}", reason));
  }
  [[nodiscard]] std::optional<double> measure(std::string_view key, LengthRule rule = {}) const {
    return field_length(d_, key, rule);
  }
  /// Sends `key` read as a measure when edited; false when it does not read.
  [[nodiscard]] bool send_measure(std::string_view key, LengthRule rule = {}) {
    // An untouched field counts as success and leaves its key out. False therefore means only that
    // an edited text could not be read.
    if (!edited(key)) return true;
    const std::optional<double> v = measure(key, rule);
    if (!v) return false;
    out_[std::string(key)] = *v;
    return true;
  }
  void send_flag(std::string_view key) {
    if (edited(key)) out_[std::string(key)] = d_.b(key);
  }
  void send_text(std::string_view key) {
    if (edited(key)) out_[std::string(key)] = d_.s(key);
  }
  Json& out() { return out_; }

 private:
  const Dialog& d_;
  // Starts as an empty object, so an unedited dialog yields empty arguments, which
  // confirm_text_frame_options takes as nothing to run.
  Json out_ = Json::object();
};

// Ties a field to the message shown when it does not read, so that a run of similar fields can be
// checked in one loop.
struct MeasureCheck {
  std::string_view key;
  std::string_view reason;
  LengthRule rule = {};
};

/// Steps 2 to 16; the text frame id of step 18 is the caller's.
std::expected<Json, std::string> edited_options(const Dialog& d) {
  // Fields are read in a fixed order and the first that fails supplies the message. The arguments
  // built so far are dropped with p, so the caller gets a whole object or an error.
  Params p(d);
  // 2. A count saturates: a huge text stays the largest count and never wraps into a small one;
  // the command holds it to its own maximum. Infinity and NaN are no count at all.
  if (p.edited("columns")) {
    const auto n = field_count<std::uint32_t>(d, "columns", std::numeric_limits<double>::lowest());
    if (!n) return Params::fail("the number of columns is not a number");
    // Zero columns cannot be laid out, so a count of 0 goes out as 1.
    p.out()["columns"] = std::max<std::uint32_t>(*n, 1);
  }
  // 3.
  if (!p.send_measure("gutter")) return Params::fail("the gutter is not a measure");
  // 4.
  if (p.edited("inset")) {
    // One value for all sides takes precedence: it goes out as a plain number and the four side
    // fields are not read.
    const std::optional<double> all = p.measure("inset");
    if (!all) return Params::fail("the inset is not a measure");
    p.out()["inset"] = *all;
  } else if (std::ranges::any_of(k_inset_keys, [&](std::string_view k) { return p.edited(k); })) {
    // Positions follow k_inset_keys and null marks a side that was not edited. With only the left
    // side changed to 12 points the array is [null, 12, null, null], so frames with different
    // insets keep their other three.
    Json sides = Json::array();
    for (const std::string_view key : k_inset_keys) {
      if (!p.edited(key)) {
        sides.push_back(nullptr);
        continue;
      }
      const std::optional<double> v = p.measure(key);
      if (!v) return Params::fail("an inset is not a measure");
      sides.push_back(*v);
    }
    p.out()["inset"] = std::move(sides);
  }
  // 5, 6.
  p.send_flag("balanceColumns");
  for (const char* key : {"verticalJustification", "columnsKind", "firstBaseline"}) p.send_text(key);
  // 7. Only a fixed width is sent, and choosing Fixed Width sends the width shown with it.
  if (d.s("columnsKind") == "fixedWidth" && (p.edited("columnWidth") || p.edited("columnsKind"))) {
    // If only the kind was edited, this reads the seeded text, which came from shown_column_width.
    // A width typed before switching back to another kind is not sent.
    const std::optional<double> w = p.measure("columnWidth");
    if (!w) return Params::fail("the column width is not a measure");
    p.out()["columnWidth"] = *w;
  }
  // 8.
  if (!p.send_measure("firstBaselineMin")) return Params::fail("the first baseline minimum is not a measure");
  // 9, 10, 11.
  p.send_flag("ignoreWrap");
  p.send_flag("columnRule");
  // A bare number here means points, matching how seed_record writes the weight. Read in the
  // dialog's unit, a typed 1 could become a pica.
  if (!p.send_measure("columnRuleWeight", {.bare = Bare::points}))
    return Params::fail("the column rule weight is not a measure");
  p.send_text("columnRuleColor");
  // 12. A tint that is not finite would reach the command as null.
  if (p.edited("columnRuleTint")) {
    const std::optional<double> tint = d.n("columnRuleTint");
    if (!tint || !std::isfinite(*tint)) return Params::fail("the column rule tint is not a number");
    // The field holds a percentage and the command takes a fraction: 50 goes out as 0.5, the
    // reverse of tint_percent_text.
    p.out()["columnRuleTint"] = *tint / 100.0;
  }
  // 13.
  constexpr MeasureCheck k_rule_lengths[] = {
      {"columnRuleTopInset", "the column rule top inset is not a measure"},
      {"columnRuleBottomInset", "the column rule bottom inset is not a measure"},
      {"columnRuleOffset", "the column rule offset is not a measure"}};
  for (const MeasureCheck& c : k_rule_lengths)
    if (!p.send_measure(c.key, c.rule)) return Params::fail(c.reason);
  // 14.
  p.send_text("autoSize");
  p.send_text("autoSizeReference");
  for (const char* key : {"useMinimumHeight", "useMinimumWidth", "noLineBreaks"}) p.send_flag(key);
  // 15.
  constexpr LengthRule k_not_negative{.negative = false};
  // An edited minimum is sent even when its check box is off, as the body leaves both fields
  // editable.
  if (!p.send_measure("minimumHeight", k_not_negative)) return Params::fail("the minimum height is not a measure");
  if (!p.send_measure("minimumWidth", k_not_negative)) return Params::fail("the minimum width is not a measure");
  // 16.
  const bool custom_edited = p.edited("customGrid");
  if (custom_edited || p.edited("gridStart") || p.edited("gridIncrement") || p.edited("gridRelativeTo")) {
    // With the box off, null is sent in place of a grid and the other grid fields are not read, so
    // an unreadable start or increment left there cannot block OK.
    if (!d.b("customGrid")) {
      p.out()["baselineGrid"] = nullptr;
    } else {
      Json grid = Json::object();
      // Ticking the box sends all three members, because the frame may have had no grid to
      // complete. If the box was already on, only the edited members go: an increment changed to
      // 14 points gives {"increment": 14}.
      if (custom_edited || p.edited("gridStart")) {
        const std::optional<double> start = p.measure("gridStart");
        if (!start) return Params::fail("the baseline grid start is not a measure");
        grid["start"] = *start;
      }
      if (custom_edited || p.edited("gridIncrement")) {
        const std::optional<double> increment = p.measure("gridIncrement");
        // Written as a negated comparison so that NaN fails along with zero and negative values.
        if (!increment || !(*increment > 0.0))
          return Params::fail("the baseline grid increment must be a measure greater than zero");
        grid["increment"] = *increment;
      }
      if (custom_edited || p.edited("gridRelativeTo")) grid["relativeTo"] = d.s("gridRelativeTo");
      p.out()["baselineGrid"] = std::move(grid);
    }
  }
  // out() returns a reference, so without the move the whole object would be copied. p is not used
  // again.
  return std::move(p.out());
}

}  // namespace

// Finds the one frame that stands for a text selection, or nothing when no text is selected or its
// story has no frames. It both picks the frame to seed from and supplies the id sent on OK.
std::optional<doc::ItemId> text_selection_frame(const engine::DocState& state) {
  const std::optional<doc::TextSel>& text = state.selection.text;
  if (!text) return std::nullopt;
  if (text->frame) return text->frame;
  // A selection made by script names no frame: the story's first holds it, as leaving the text
  // for its frame takes.
  const doc::Story* story = state.doc->story(text->story);
  if (!story || story->frames.empty()) return std::nullopt;
  return story->frames.front();
}

// Selected items win over a text selection, and only the first item is used. The result can be an
// item that is not a text frame, so callers must check text_frame(); it is null when nothing is
// selected.
const doc::Item* text_frame_target(const engine::DocState& state) {
  std::optional<doc::ItemId> id;
  // 2, 3.
  if (!state.selection.items.empty()) id = state.selection.items.front();
  else id = text_selection_frame(state);
  return id ? state.doc->item(*id) : nullptr;
}

double shown_column_width(const doc::TextFrameOptions& o, double frame_width) {
  // A stored width of zero or less counts as unset, and the width is then worked out from the
  // frame.
  if (o.columns_kind == doc::ColumnsKind::fixed_width && o.column_width > 0.0) return o.column_width;
  // At least one column, which avoids a division by zero below.
  const double n = std::max<std::uint32_t>(o.columns, 1);
  // The space between the left and right insets, less the gutters between columns, is shared
  // equally. A frame 300 wide with no insets, two columns and a gutter of 12 gives (300 - 12) / 2
  // = 144.
  const double w = ((frame_width - o.inset[1] - o.inset[3]) - o.gutter * (n - 1.0)) / n;
  // Insets and gutters wider than the frame would give a negative width. This also covers the
  // width of 0 passed in when there is no target.
  return std::max(w, 0.0);
}

std::string tint_percent_text(double tint) {
  // Two decimals are written, then trimmed: 0.125 gives "12.50" and then "12.5", while 1.0 gives
  // "100.00", "100." and then "100". The point stops the loop before it reaches the zeros of the
  // whole part.
  std::string text = fmt::format("{:.2f}", tint * 100.0);
  while (!text.empty() && text.back() == '0') text.pop_back();
  if (!text.empty() && text.back() == '.') text.pop_back();
  // A tiny negative tint rounds to "-0.00" and is trimmed to "-0", which is shown as plain zero.
  return text == "-0" ? std::string("0") : text;
}

// Runs on each draw and again on OK, but fills the fields only the first time. The "_shown" record
// marks that this has happened.
void seed_text_frame_options(const engine::Session& session, Dialog& d) {
  const engine::DocState* active = session.active();
  d.unit = active ? active->doc->settings.horizontal_units : geom::Unit::picas;
  // Without this return, a later call would replace the record of first values with whatever the
  // frame holds by then.
  if (d.field("_shown")) return;
  // 1.
  const doc::Item* target = active ? text_frame_target(*active) : nullptr;
  const doc::TextFrame* frame = target ? target->text_frame() : nullptr;
  // Without a text frame the default options are shown.
  const doc::TextFrameOptions options = frame ? frame->options : doc::TextFrameOptions{};
  // 2 to 6. The target's width counts even when it is no text frame.
  Json shown = seed_record(active, options, target ? target->inner_bounds().width() : 0.0, d.unit);
  // A field already present when the dialog opens keeps its value, while the record still holds
  // the frame's own. The copying has to finish before the record is moved into "_shown" below.
  for (const std::string_view key : k_text_frame_keys)
    if (!d.field(key)) d.fields[std::string(key)] = shown[std::string(key)];
  // 7.
  if (!d.field("insetLinked")) {
    const auto& in = options.inset;
    // The link starts on when the other three sides match the top one within the tolerance, so
    // four insets of 0 start linked.
    d.fields["insetLinked"] = std::all_of(in.begin() + 1, in.end(),
                                          [&](double side) { return std::abs(side - in[0]) < k_inset_link_within; });
  }
  // 8.
  d.fields["_shown"] = std::move(shown);
}

// Builds the arguments for OK without running anything. It seeds first because OK may arrive
// before the body has been drawn, and it changes d for that reason.
std::expected<Json, std::string> text_frame_options_params(const engine::Session& session, Dialog& d) {
  // 1.
  seed_text_frame_options(session, d);
  std::expected<Json, std::string> args = edited_options(d);
  // Empty arguments are returned before the ids are added. An object holding only ids would no
  // longer look empty, and the command would run with nothing to change.
  if (!args || args->empty()) return args;
  // 18. Through an insertion point the command would act on every frame of the story.
  const engine::DocState* active = session.active();
  if (active && active->selection.items.empty())
    if (const std::optional<doc::ItemId> frame = text_selection_frame(*active)) (*args)["ids"] = Json::array({frame->value});
  return args;
}

// Takes the dialog by value so that it can be handed back with the user's texts intact when OK
// fails.
Outcome confirm_text_frame_options(AppCore& app, Dialog d) {
  std::expected<Json, std::string> args = text_frame_options_params(app.session, d);
  if (!args) return kept_open(app, std::move(d), std::move(args.error()));
  // 17.
  if (args->empty()) return closed(Json(nullptr));
  // 19.
  Outcome r = app.run(k_command, std::move(*args));
  // A refusal by the command is handled like an unreadable field: the dialog stays open with the
  // message. d is moved only on these failing paths.
  if (!r) return kept_open(app, std::move(d), std::move(r.error()));
  return closed(std::move(r));
}

void add_object_dialog_bodies(BodyTable& table) {
  // Seeding comes before drawing, since the body shows what the fields hold. An entry already
  // stored under the key is replaced.
  table.insert_or_assign(std::string(k_id), +[](AppCore& app, ui::Context& ctx, Dialog& d, BodyArea, Action&) {
    seed_text_frame_options(app.session, d);
    text_frame_options_dialog(app, ctx, d);
  });
  table.insert_or_assign("cellOptions", +[](AppCore& app, ui::Context& ctx, Dialog& d, BodyArea, Action&) {
    draw_cell_options(app, ctx, d);
  });
}

// Uses the same two keys as the body table, so each dialog drawn there has its OK here.
void add_object_dialog_confirms(ConfirmTable& table) {
  table.insert_or_assign(std::string(k_id), confirm_text_frame_options);
  table.insert_or_assign("cellOptions", confirm_cell_options);
}

}  // namespace vt::app_ui::dialogs
