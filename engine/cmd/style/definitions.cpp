// Paragraph and character style definitions: "style.paragraph.create", "style.paragraph.edit",
// "style.character.create" and "style.character.edit", with the attribute readers they share.

#include "engine/cmd/style/definitions.h"

#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/json.h"
#include "doc/document.h"
#include "doc/styles.h"
#include "doc/white_space.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/style/delete_rename.h"
#include "engine/cmd/style/grep_checks.h"
#include "engine/cmd/text/format.h"
#include "engine/session.h"

namespace vt::engine::cmd::style {
namespace json = base::json;

namespace {

// Turns the JSON parameters of four commands into new or changed style records in the document.
// Each command checks the types of its names and its `chars` first, then does its lookups and
// changes in one `session.edit` frame; `edit_para` reads `para` inside the frame, because partial
// values are completed from the style being edited. A create can also capture the look of the
// selection, over which explicit parameters win. An edit renames last, through `rename_style`,
// since the steps before it find the style by its old name.
constexpr std::string_view k_create_para = "style.paragraph.create";
constexpr std::string_view k_edit_para = "style.paragraph.edit";
constexpr std::string_view k_create_char = "style.character.create";
constexpr std::string_view k_edit_char = "style.character.edit";
constexpr std::string_view k_no_char_style = "[None]";

/// How a style-name parameter was given: left out, null, a name, or another JSON type.
enum class NameParam { absent, null, name, wrong_type };
// `name` has content for the kind `name` alone, so test `kind` before reading it. An edit needs
// the kinds apart: absent leaves a reference as it is, null clears it and a name replaces it.
struct StyleNameParam {
  NameParam kind = NameParam::absent;
  std::string name;
};

// Parameters that are not an object count as absent, not as a wrong type. An empty string is still
// a name here; the later lookup in the style list decides whether it is known.
StyleNameParam name_or_null(const json::Value& params, std::string_view key) {
  if (!params.is_object()) return {};
  const auto it = params.find(key);
  if (it == params.end()) return {};
  if (it->is_null()) return {NameParam::null, {}};
  if (it->is_string()) return {NameParam::name, it->get<std::string>()};
  return {NameParam::wrong_type, {}};
}

// The pointer leads into `params` and lasts as long as that object does. A member that is present
// but null gives a pointer to the null value, not `nullptr`, so callers test for both.
const json::Value* member(const json::Value& params, std::string_view key) {
  if (!params.is_object()) return nullptr;
  const auto it = params.find(key);
  return it == params.end() ? nullptr : &*it;
}

/// "rename", trimmed; none when absent, not a string, or equal to the current name once trimmed.
std::optional<std::string> rename_param(const json::Value& params, std::string_view name) {
  const std::optional<std::string> given = str_param(params, "rename");
  if (!given) return std::nullopt;
  std::string trimmed(doc::trim_white_space(*given));
  // With `name` "Body", a rename to " Body " trims to "Body" and counts as none. A rename made of
  // blanks trims to an empty string, which differs from the name, so it is passed on and
  // `check_rename` refuses it.
  if (trimmed == name) return std::nullopt;
  return trimmed;
}

/// The checks of a kept "rename" inside the edit frame. A built-in style keeps its name: new
/// stories, imports and the delete default all name it.
std::expected<void, EngineError> check_rename(std::string_view id, const doc::Styles& styles, bool character,
                                              std::string_view name, const std::string& rename) {
  if (name.starts_with('[')) return std::unexpected(bad(id, fmt::format("`{}` is built in", name)));
  if (!usable_style_name(rename))
    return std::unexpected(bad(id, fmt::format("can't rename to `{}`", rename)));
  // A taken name is refused here, while a create lets `unique_style_name` pick a free one. The
  // list of the same kind is the one searched, so a paragraph and a character style may share a
  // name.
  const bool taken = character ? styles.char_style(rename) != nullptr : styles.para(rename) != nullptr;
  if (taken)
    return std::unexpected(bad(id, fmt::format("a {} style named `{}` already exists",
                                               character ? "character" : "paragraph", rename)));
  return {};
}

// Tests the name as asked for, before `unique_style_name` may append a number, so the refusal
// quotes what the caller sent.
std::expected<void, EngineError> check_new_name(std::string_view id, std::string_view name) {
  if (!usable_style_name(name))
    return std::unexpected(bad(id, fmt::format("can't name a style `{}`", doc::trim_white_space(name))));
  return {};
}

/// Every member of `chars` set on `over` in key order (null removes), as a capture is overlaid.
std::expected<void, EngineError> overlay_chars(std::string_view id, const json::Value& params,
                                               doc::CharAttrs& over) {
  // `create_char` calls this after `checked_chars` has accepted the same parameters, so a `chars`
  // that is no object can only be absent or null here, with nothing to overlay.
  const json::Value* chars = member(params, "chars");
  if (!chars || !chars->is_object()) return {};
  for (const auto& [key, value] : chars->items())
    if (auto set = over.set_json(key, value); !set)
      return std::unexpected(bad(id, fmt::format("chars: {}", set.error().message)));
  return {};
}

/// "chars" read, then checked against the active document as every character setting is: sizes
/// within bounds and fills naming swatches that exist.
std::expected<doc::CharAttrs, EngineError> checked_chars(Session& session, std::string_view id,
                                                         const json::Value& params) {
  // Read before the document is fetched, so a malformed `chars` is reported even when
  // `session.doc()` would fail.
  auto chars = attrs(id, "chars", params);
  if (!chars) return chars;
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  if (auto valid = text::validate_char_fill(*(*state)->doc, *chars, id); !valid)
    return std::unexpected(std::move(valid.error()));
  return chars;
}

// Puts the capture underneath. `merge` lets its argument win, so the explicit parameters are
// merged onto the captured record and the result replaces `over`: with 12 captured and 14 given
// for one attribute it is 14, with nothing given it is 12. A missing key or a value that does not
// deserialize leaves `over` as it was. `common` takes a span, so the one record is passed as a
// span of length 1.
template <class Props, class Attrs>
void take_common(const json::Value& result, std::string_view key, Attrs& over) {
  const auto it = result.find(key);
  if (it == result.end()) return;
  auto read = Props::deserialize(*it);
  if (!read) return;
  Attrs captured = Props::common(std::span<const Props>(&*read, 1));
  captured.merge(over);
  over = std::move(captured);
}

}  // namespace

// [SECTION] Shared readers

std::expected<doc::CharAttrs, EngineError> attrs(std::string_view id, std::string_view key,
                                                 const json::Value& params) {
  doc::CharAttrs out;
  const json::Value* v = member(params, key);
  if (!v || v->is_null()) return out;
  if (!v->is_object())
    return std::unexpected(bad(id, fmt::format("{} must be an object of attributes", key)));
  // The first refused member ends the read, and the members already set are dropped with the
  // record.
  for (const auto& [name, value] : v->items())
    if (auto set = out.set_json(name, value); !set)
      return std::unexpected(bad(id, fmt::format("{}: {}", key, set.error().message)));
  return out;
}

// `set_json_over` fills the fields left out of a rule object from `base`, so `base` has to be the
// full set of properties such an object extends: the defaults for a new style, the resolved style
// for an edit.
std::expected<doc::ParaAttrs, EngineError> attrs(std::string_view id, std::string_view key,
                                                 const json::Value& params, const doc::ParaProps& base) {
  doc::ParaAttrs out;
  const json::Value* v = member(params, key);
  if (!v || v->is_null()) return out;
  if (!v->is_object())
    return std::unexpected(bad(id, fmt::format("{} must be an object of attributes", key)));
  for (const auto& [name, value] : v->items())
    if (auto set = out.set_json_over(name, value, base); !set)
      return std::unexpected(bad(id, fmt::format("{}: {}", key, set.error().message)));
  return out;
}

// Scans the raw JSON again, because once `attrs` is done a null `startAt` and one that was left
// out look the same in the record.
void continue_numbering(const json::Value* para, doc::ParaAttrs& over) {
  if (!para || !para->is_object()) return;
  for (const auto& [key, value] : para->items()) {
    if (!value.is_null()) continue;
    std::string folded;
    for (const char c : key)
      if (c != '_') folded.push_back(base::ascii_lower(c));
    // "startAt", "start_at" and "START_AT" all arrive here as "startat".
    if (folded == "startat") {
      over.set_start_at(std::nullopt);
      return;
    }
  }
}

// Takes the raw `para` for the same reason as `continue_numbering`: the record no longer tells a
// null from a member that was left out.
void explicit_default_kinsoku(doc::ParaAttrs& over, const json::Value* para) {
  if (!para || !para->is_object()) return;
  const auto it = para->find("kinsoku");
  if (it != para->end() && it->is_null()) over.set_kinsoku(std::nullopt);
}

// The answer holds for `styles` as it is now. Ask on the working copy inside the edit frame, and
// add or rename the style before asking again, or two styles could get one name.
std::string unique_style_name(const doc::Styles& styles, bool character, std::string_view wanted) {
  return doc::Styles::unique_name(wanted, [&](std::string_view name) {
    return character ? styles.char_style(name) != nullptr : styles.para(name) != nullptr;
  });
}

// The bracket is looked for after trimming, so " [Body]" is refused just as "[Body]" is.
bool usable_style_name(std::string_view name) {
  const std::string_view trimmed = doc::trim_white_space(name);
  return !trimmed.empty() && !trimmed.starts_with('[');
}

// [SECTION] Paragraph styles

namespace {

/// The paragraph override of a "para" object with its two null fix-ups and the GREP check.
std::expected<doc::ParaAttrs, EngineError> para_over(std::string_view id, const json::Value& params,
                                                     const doc::ParaProps& base) {
  auto over = attrs(id, "para", params, base);
  if (!over) return over;
  const json::Value* para = member(params, "para");
  continue_numbering(para, *over);
  explicit_default_kinsoku(*over, para);
  // Comes last, so that the GREP styles checked are those of the finished record.
  if (auto grep = check_grep_styles(id, *over); !grep) return std::unexpected(std::move(grep.error()));
  return over;
}

}  // namespace

// Builds both override records outside the frame and moves them into the new style inside it.
// Wrong types in `basedOn` and `nextStyle` are therefore reported before errors in `para` and
// `chars`, and unknown style names after them.
CmdResult create_para(Session& session, const json::Value& params) {
  // 1.
  const std::string name = str_param(params, "name").value_or("Paragraph Style 1");
  // Absent and null come to the same for a new style: it gets no parent.
  const StyleNameParam based_on = name_or_null(params, "basedOn");
  if (based_on.kind == NameParam::wrong_type)
    return std::unexpected(bad(k_create_para, "`basedOn` is a style name or null"));
  const StyleNameParam next = name_or_null(params, "nextStyle");
  if (next.kind == NameParam::wrong_type)
    return std::unexpected(bad(k_create_para, "`nextStyle` is a style name or null"));
  // 2.
  auto para = para_over(k_create_para, params, doc::ParaProps{});
  // The base was a default `ParaProps{}` and not the style named in `basedOn`, which is not looked
  // up until the frame. A partial rule object thus gets its missing fields from the defaults.
  if (!para) return std::unexpected(std::move(para.error()));
  // 3, 4.
  auto chars = checked_chars(session, k_create_para, params);
  if (!chars) return std::unexpected(std::move(chars.error()));
  // 5. A query that fails or reads as nothing leaves the style to the parameters alone.
  if (bool_or(params, "fromSelection", false)) {
    // Asks through another command, before the edit frame is opened. The explicit records have
    // passed their checks by now; captured values go beneath them without a further check.
    const CmdResult shown = session.execute("type.selectionAttrs", json::Value::object());
    if (shown && shown->is_object()) {
      take_common<doc::ParaProps>(*shown, "para", *para);
      take_common<doc::CharProps>(*shown, "chars", *chars);
    }
  }
  // 6.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    if (auto usable = check_new_name(k_create_para, name); !usable)
      return std::unexpected(std::move(usable.error()));
    // May differ from `name`: with "Body" taken, the style becomes "Body 2". The caller learns the
    // outcome from the result.
    const std::string final_name = unique_style_name(*d.styles, false, name);
    if (based_on.kind == NameParam::name && !d.styles->para(based_on.name))
      return std::unexpected(bad(k_create_para, fmt::format("no style `{}`", based_on.name)));
    // A new style may name itself as its next style although it is not in the list yet, hence the
    // comparison with `final_name`. If "Body" is taken and asked for again, a `nextStyle` of
    // "Body" means the existing style and "Body 2" the new one. `basedOn` has no such exception,
    // so a new style can't be its own parent.
    if (next.kind == NameParam::name && next.name != final_name && !d.styles->para(next.name))
      return std::unexpected(bad(k_create_para, fmt::format("no style `{}`", next.name)));
    doc::ParagraphStyle style;
    style.name = final_name;
    if (based_on.kind == NameParam::name) style.based_on = based_on.name;
    if (next.kind == NameParam::name) style.next_style = next.name;
    // Moved out of the outer locals, so this body is good for a single run.
    style.para = std::move(*para);
    style.chars = std::move(*chars);
    d.styles_mut().paragraph.push_back(std::move(style));
    return json::Value{{"name", final_name}};
  });
}

// The order inside the frame matters: references are checked, the reset and the new parent are
// applied, `para` is read against that result, and the rename closes the edit. An unknown
// `basedOn` or `nextStyle` is reported before an unknown `name`.
CmdResult edit_para(Session& session, const json::Value& params) {
  // 1.
  const std::optional<std::string> name = str_param(params, "name");
  if (!name) return std::unexpected(bad(k_edit_para, "missing name"));
  auto chars = checked_chars(session, k_edit_para, params);
  if (!chars) return std::unexpected(std::move(chars.error()));
  // 2.
  const std::optional<std::string> rename = rename_param(params, *name);
  const StyleNameParam based_on = name_or_null(params, "basedOn");
  const StyleNameParam next = name_or_null(params, "nextStyle");
  const bool reset = bool_or(params, "resetToBase", false);
  if (based_on.kind == NameParam::wrong_type)
    return std::unexpected(bad(k_edit_para, "`basedOn` must be a style name or null"));
  if (next.kind == NameParam::wrong_type)
    return std::unexpected(bad(k_edit_para, "`nextStyle` must be a style name or null"));
  // 3.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    const auto missing = [&] {
      return std::unexpected(bad(k_edit_para, fmt::format("no style `{}`", *name)));
    };
    // 3.1
    if (based_on.kind == NameParam::name) {
      if (!d.styles->para(based_on.name))
        return std::unexpected(bad(k_edit_para, fmt::format("no style `{}`", based_on.name)));
      // Takes the style to be changed first and its intended parent second. With B based on A,
      // basing A on B is refused.
      if (d.styles->para_based_on_cycles(*name, based_on.name))
        return std::unexpected(bad(k_edit_para, "based-on would create a cycle"));
    }
    // 3.2
    if (next.kind == NameParam::name && !d.styles->para(next.name))
      return std::unexpected(bad(k_edit_para, fmt::format("no style `{}`", next.name)));
    // 3.3
    if (reset) {
      doc::ParagraphStyle* style = d.styles_mut().para_mut(*name);
      if (!style) return missing();
      // Emptied before the `para` and `chars` of the same call are merged, so those survive the
      // reset. `based_on` and `next_style` are left alone.
      style->para = {};
      style->chars = {};
    }
    // 3.4
    if (based_on.kind != NameParam::absent) {
      // Written before `para` is read below, so the style is resolved with its new parent in
      // place.
      doc::ParagraphStyle* style = d.styles_mut().para_mut(*name);
      if (!style) return missing();
      style->based_on = based_on.kind == NameParam::name ? std::optional(based_on.name) : std::nullopt;
    }
    // 3.5
    if (rename)
      if (auto ok = check_rename(k_edit_para, *d.styles, false, *name, *rename); !ok)
        return std::unexpected(std::move(ok.error()));
    // 3.6 Partial rules complete from the style as it now stands.
    auto para = para_over(k_edit_para, params, d.styles->resolve_para_style(*name).first);
    if (!para) return std::unexpected(std::move(para.error()));
    // 3.7
    doc::ParagraphStyle* style = d.styles_mut().para_mut(*name);
    // Without `resetToBase` and `basedOn`, this is where an unknown `name` is noticed.
    if (!style) return missing();
    // What is given wins and the rest stays: with 10 and 4 in the style and 12 given for the
    // first, it ends at 12 and 4. A null member is not in the record read, so apart from `startAt`
    // and `kinsoku` it leaves the style's value as it was.
    style->para.merge(*para);
    style->chars.merge(*chars);
    // 3.8
    if (next.kind == NameParam::null) style->next_style.reset();
    // Set while the style still has its old name. If "Body" is to be followed by "Body" and is
    // renamed to "Text" in the same call, `rename_style` turns this reference into "Text" too.
    // Giving "Text" here would have failed the lookup above.
    if (next.kind == NameParam::name) style->next_style = next.name;
    // 3.9
    if (rename) rename_style(d, StyleKind::paragraph, *name, *rename);
    return ok();
  });
}

// [SECTION] Character styles

CmdResult create_char(Session& session, const json::Value& params) {
  // 1.
  const std::string name = str_param(params, "name").value_or("Character Style 1");
  auto chars = checked_chars(session, k_create_char, params);
  if (!chars) return std::unexpected(std::move(chars.error()));
  // 2. Only the explicit "chars" were checked: captured attributes are the document's own.
  if (bool_or(params, "fromSelection", false)) {
    const std::vector<text::Target> targets = text::format_targets_pub(session);
    if (!targets.empty()) {
      // The first target speaks for the whole selection. A failure here ends the command, whereas
      // `create_para` carries on without its capture.
      auto format = text::effective_char_format(session, targets.front());
      if (!format) return std::unexpected(std::move(format.error()));
      doc::CharAttrs captured = session.active()->doc->styles->char_style_attrs(format->style);
      // Three layers, later ones winning: the character style in use, the direct overrides, then
      // the explicit `chars`. With 10, 12 and 14 for one attribute the result is 14; with null in
      // `chars` the attribute is dropped, and with nothing there it is 12. Since the explicit
      // values are included, the result can replace `*chars` as a whole.
      captured.merge(format->over);
      if (auto set = overlay_chars(k_create_char, params, captured); !set)
        return std::unexpected(std::move(set.error()));
      *chars = std::move(captured);
    }
  }
  // 3.
  const StyleNameParam based_on = name_or_null(params, "basedOn");
  if (based_on.kind == NameParam::wrong_type)
    return std::unexpected(bad(k_create_char, "`basedOn` is a style name or null"));
  // "[None]" means no parent, like null. It is sorted out here because it is not in the style
  // list, so the lookup below would refuse it.
  const bool based = based_on.kind == NameParam::name && based_on.name != k_no_char_style;
  // 4.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    if (auto usable = check_new_name(k_create_char, name); !usable)
      return std::unexpected(std::move(usable.error()));
    if (based && !d.styles->char_style(based_on.name))
      return std::unexpected(bad(k_create_char, fmt::format("no character style `{}`", based_on.name)));
    doc::CharacterStyle style;
    style.name = unique_style_name(*d.styles, true, name);
    if (based) style.based_on = based_on.name;
    style.chars = std::move(*chars);
    // Built before the move, after which `style.name` can't be relied on.
    json::Value out{{"name", style.name}};
    d.styles_mut().character.push_back(std::move(style));
    return out;
  });
}

// Has no next style, reset or partial rules to handle, so its parameters are all read before the
// frame. Unlike `edit_para`, it can take single attributes out of `chars`.
CmdResult edit_char(Session& session, const json::Value& params) {
  // 1.
  const std::optional<std::string> name = str_param(params, "name");
  if (!name) return std::unexpected(bad(k_edit_char, "missing name"));
  if (*name == k_no_char_style) return std::unexpected(bad(k_edit_char, "[None] can't be edited"));
  // 2.
  auto chars = checked_chars(session, k_edit_char, params);
  if (!chars) return std::unexpected(std::move(chars.error()));
  // 3. Here a null removes the attribute from the style, not only from the record read.
  std::vector<std::string> cleared;
  // The record in `chars` no longer shows which members were null, so their keys are gathered from
  // the raw object.
  if (const json::Value* given = member(params, "chars"); given && given->is_object())
    for (const auto& [key, value] : given->items())
      if (value.is_null()) cleared.push_back(key);
  // 4.
  const std::optional<std::string> rename = rename_param(params, *name);
  const StyleNameParam based_on = name_or_null(params, "basedOn");
  if (based_on.kind == NameParam::wrong_type)
    return std::unexpected(bad(k_edit_char, "`basedOn` is a style name or null"));
  // Null and "[None]" give false here but still count as given, so the step that writes `based_on`
  // clears the parent. Leaving `basedOn` out keeps it.
  const bool based = based_on.kind == NameParam::name && based_on.name != k_no_char_style;
  // 5.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // 5.1
    if (based) {
      if (!d.styles->char_style(based_on.name))
        return std::unexpected(bad(k_edit_char, fmt::format("no character style `{}`", based_on.name)));
      if (d.styles->char_based_on_cycles(*name, based_on.name))
        return std::unexpected(bad(k_edit_char, "based-on would create a cycle"));
    }
    // 5.2
    if (rename)
      if (auto ok = check_rename(k_edit_char, *d.styles, true, *name, *rename); !ok)
        return std::unexpected(std::move(ok.error()));
    // 5.3
    doc::CharacterStyle* style = d.styles_mut().char_style_mut(*name);
    // An unknown `name` is noticed here, after the checks on `basedOn` and `rename`, so their
    // errors are reported first.
    if (!style) return std::unexpected(bad(k_edit_char, fmt::format("no character style `{}`", *name)));
    // 5.4 The keys were read once already, so clearing them cannot fail.
    style->chars.merge(*chars);
    // The merge adds and replaces but takes nothing away, so nulls need a pass of their own. With
    // 5 and 7 in the style, and 6 and null given, the merge leaves 6 and 7, and this loop then
    // drops the 7.
    for (const std::string& key : cleared) (void)style->chars.set_json(key, json::Value(nullptr));
    // 5.5
    if (based_on.kind != NameParam::absent)
      style->based_on = based ? std::optional(based_on.name) : std::nullopt;
    // 5.6
    if (rename) rename_style(d, StyleKind::character, *name, *rename);
    return ok();
  });
}

}  // namespace vt::engine::cmd::style
