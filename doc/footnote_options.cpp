/*
 * Defines how footnote options and the rule line settings are stored as JSON. Each of the two
 * records has its own schema, used for writing and reading alike, and the two enums have name
 * tables handed out through `enum_names`.
 */
#include "doc/footnote_options.h"

#include <array>

#include "base/json.h"

namespace vt::doc {

namespace json = base::json;

namespace {

// The size is spelled out: a fifth row does not compile until the 4 is raised, but a forgotten row
// leaves a value-initialised entry at the end without an error.
constexpr std::array<base::EnumName<NoteRestart>, 4> k_restart_names{{
    {NoteRestart::never, "never"},
    {NoteRestart::page, "page"},
    {NoteRestart::spread, "spread"},
    {NoteRestart::section, "section"},
}};

constexpr std::array<base::EnumName<AffixIn>, 4> k_affix_in_names{{
    {AffixIn::none, "none"},
    {AffixIn::reference, "reference"},
    {AffixIn::text, "text"},
    {AffixIn::both, "both"},
}};

// Keys are tied to members by pointer, not by name. Renaming a member leaves the stored key alone,
// while swapping two members of the same type still compiles and would put values under the wrong
// keys.
const json::Record<NoteRule>& rule_schema() {
  static const auto s = json::Record<NoteRule>("NoteRule")
                            .field("on", &NoteRule::on)
                            .field("weight", &NoteRule::weight)
                            .field("color", &NoteRule::color)
                            .field("tint", &NoteRule::tint)
                            .field("width", &NoteRule::width)
                            .field("offset", &NoteRule::offset)
                            .field("leftIndent", &NoteRule::left_indent);
  return s;
}

// A new option needs a line here as well as its member; without one it is neither written nor
// read, and nothing reports it.
const json::Record<FootnoteOptions>& options_schema() {
  using F = FootnoteOptions;
  static const auto s = json::Record<F>("FootnoteOptions")
                            .field("style", &F::style)
                            .field("startAt", &F::start_at)
                            .field("restart", &F::restart)
                            .field("prefix", &F::prefix)
                            .field("suffix", &F::suffix)
                            .field("affixIn", &F::affix_in)
                            .field("refPosition", &F::ref_position)
                            .field("refCharStyle", &F::ref_char_style)
                            .field("paraStyle", &F::para_style)
                            .field("separator", &F::separator)
                            .field("spaceBefore", &F::space_before)
                            .field("spaceBetween", &F::space_between)
                            .field("firstBaseline", &F::first_baseline)
                            .field("firstBaselineMin", &F::first_baseline_min)
                            .field("spanColumns", &F::span_columns)
                            .field("rule", &F::rule);
  return s;
}

}  // namespace

std::span<const base::EnumName<NoteRestart>> enum_names(NoteRestart) { return k_restart_names; }
std::span<const base::EnumName<AffixIn>> enum_names(AffixIn) { return k_affix_in_names; }

void write_json(json::Out& o, const NoteRule& v) { rule_schema().write(o, v); }
// `out` is passed on as the caller left it, with no reset here, and the schema's status is
// returned unchanged, so the caller must check it.
json::Status read_json(const json::Value& v, NoteRule& out) { return rule_schema().read(v, out); }
void write_json(json::Out& o, const FootnoteOptions& v) { options_schema().write(o, v); }
json::Status read_json(const json::Value& v, FootnoteOptions& out) { return options_schema().read(v, out); }

}  // namespace vt::doc
