/*
 * Builds the registry table for the text command family and holds the bodies of the whole-story
 * commands. A row pairs a command id with a handler; many handlers here only fix an argument or
 * reshape the parameters, then forward to the module that does the work. The story commands settle
 * which story is meant and check their parameters first. Those that write then go through
 * `session.edit`, whose callback receives the document and the selection together, so that the
 * selection's byte offsets can be brought back in line with the new text within the same edit. The
 * query reads the session's document and the cached layout without an edit.
 */
#include "engine/cmd/text/text.h"

#include "base/json.h"

#include <fmt/format.h>

#include "doc/doc_error.h"
#include "doc/document.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/cmd/text/asian.h"
#include "engine/cmd/text/caret.h"
#include "engine/cmd/text/case_change.h"
#include "engine/cmd/text/edit.h"
#include "engine/cmd/text/format.h"
#include "engine/cmd/text/kerning.h"
#include "engine/cmd/text/move.h"
#include "engine/cmd/text/opentype.h"
#include "engine/cmd/text/placeholder.h"
#include "engine/cmd/text/story.h"
#include "engine/cmd/text/transfer.h"
#include "engine/session.h"

namespace vt::engine::cmd::text {
namespace json = base::json;

namespace {


// [SECTION] Bodies written in the table
CmdResult place_caret(Session& s, const json::Value& p) { return place(s, p, false); }
// Forwards to the same `place` as the plain caret row; the final true is the whole difference, and
// makes the point move the selection's focus instead of setting a new caret.
CmdResult extend_to(Session& s, const json::Value& p) { return place(s, p, true); }
// The unit is fixed here, so a `unit` parameter sent to this command does not choose what is
// selected. `select_at_unit` calls the same function with the unit read from the parameters.
CmdResult select_word(Session& s, const json::Value& p) { return select_at(s, p, "word"); }
CmdResult select_at_unit(Session& s, const json::Value& p) { return select_at(s, p, select_unit(p)); }
// This body and the two after it differ only in the id and the bounds. The id is spelled out again
// because `select_around` names it in its refusals, so it has to stay equal to the id of the
// matching row in `specs()`.
CmdResult select_sentence(Session& s, const json::Value& p) {
  return select_around(s, p, "text.selectSentence", Bounds::sentence);
}
CmdResult select_paragraph(Session& s, const json::Value& p) {
  return select_around(s, p, "text.selectParagraph", Bounds::paragraph);
}
CmdResult select_story(Session& s, const json::Value& p) {
  return select_around(s, p, "text.selectStory", Bounds::story);
}
// The attributes may come wrapped or bare, since `attrs_arg` unwraps them: {"attrs": {"size": 12}}
// and {"size": 12} both hand {"size": 12} to `format_chars`.
CmdResult type_char(Session& s, const json::Value& p) { return format_chars(s, attrs_arg(p)); }
CmdResult type_para(Session& s, const json::Value& p) { return format_paras(s, attrs_arg(p)); }
// Goes through `align_arg` and not `attrs_arg`, so that this command can change nothing but the
// alignment, whatever other paragraph attributes the caller sends along.
CmdResult type_align(Session& s, const json::Value& p) { return format_paras(s, align_arg(p)); }
// Common path of the four fixed alignment rows. It builds the same one-key object that `align_arg`
// produces, so `format_paras` sees no difference between type.alignLeft and type.align with
// "left". The view is copied into a string so that the JSON value owns its text.
CmdResult align_to(Session& s, std::string_view align) {
  json::Value attrs = json::Value::object();
  attrs["align"] = std::string(align);
  return format_paras(s, attrs);
}
CmdResult align_left(Session& s, const json::Value&) { return align_to(s, "left"); }
CmdResult align_center(Session& s, const json::Value&) { return align_to(s, "center"); }
CmdResult align_right(Session& s, const json::Value&) { return align_to(s, "right"); }
// The value is "leftJustified", one of the names type.align also takes, and not a plain "justify";
// the row's title, Justify Left, matches it.
CmdResult justify(Session& s, const json::Value&) { return align_to(s, "leftJustified"); }
// The flag picks which half of the style link changes: true for bold, false for italic in the next
// body. The parameters go along because `link_style` also has to see the optional `on`.
CmdResult bold(Session& s, const json::Value& p) { return link_style(s, p, true); }
CmdResult italic(Session& s, const json::Value& p) { return link_style(s, p, false); }
// The parameters are ignored and the attribute sent is a constant true. The parse result is
// dereferenced without a check, which holds only while the literal is well-formed JSON; keep that
// in mind when editing it. The same goes for the all caps literal below.
CmdResult underline(Session& s, const json::Value&) { return format_chars(s, *json::parse(R"({"underline": true})")); }
CmdResult all_caps(Session& s, const json::Value&) {
  return format_chars(s, *json::parse(R"({"capitalization": "allCaps"})"));
}
// The toggle is settled to one definite boolean before `format_chars` runs, so a mixed selection
// ends up uniform. If the first character has the attribute and the rest do not, the value is
// false and the whole selection loses it.
CmdResult tate_chu_yoko(Session& s, const json::Value& p) {
  json::Value attrs = json::Value::object();
  attrs["tate_chu_yoko"] = tate_chu_yoko_on(s, p);
  return format_chars(s, attrs);
}
// The first string is the command id, the second the paragraph attribute to flip; they look alike
// but serve different purposes, so a renamed command must not drag the attribute name with it.
// `roman_word_break` follows the same pattern.
CmdResult rotate_roman(Session& s, const json::Value& p) {
  return para_toggle(s, p, "type.rotateRoman", "rotateRoman");
}
CmdResult roman_word_break(Session& s, const json::Value& p) {
  return para_toggle(s, p, "type.romanWordBreak", "romanWordBreak");
}
// Increase and decrease share `step_size` and differ only in the sign of the step. Keep the two
// magnitudes equal if the step is ever changed, or the commands stop mirroring each other.
CmdResult size_up(Session& s, const json::Value& p) { return step_size(s, p, 2); }
CmdResult size_down(Session& s, const json::Value& p) { return step_size(s, p, -2); }

// The trailing underscore is needed because `delete` is a C++ keyword. The body only adapts the
// name; `forward` and `word` are left for `delete_text` to read.
CmdResult delete_(Session& s, const json::Value& p) { return delete_text(s, p); }

}  // namespace

// A row gives, in order, the shortcut or nullopt, the id, the title, the menu path, the parameter
// help, the condition for being enabled, the handler and two flags. Both flags are false on the
// three query rows, story.get, type.selectionAttrs and type.openTypeFeatures; rows that place or
// move the caret or the selection have only the last one false. The numbers at the line ends count
// the rows, so inserting one means renumbering those after it and updating the count of 53 given
// in the header.
std::vector<CommandSpec> specs() {
  // The help texts use raw strings delimited with a tilde, because they contain quotes and
  // parentheses of their own. Only a closing parenthesis followed by a tilde and a quote ends such
  // a string, so a help text must not contain that sequence.
  return {
      row(std::nullopt, "text.placeCaret", "Place Caret", {}, R"~({frame, point: [x,y] (spread coords)} — converts empty frames to text frames)~", has_doc, place_caret, true, false),  // 1
      row(std::nullopt, "text.release", "Release", {}, R"~({frame, point, moved: bool, copy?: bool} — ends a press in text: a drag that started in the selected text moves (copy: duplicates) it to the point; a click places the caret)~", has_doc, release, true, true),  // 2
      row(std::nullopt, "text.extendTo", "Extend Text Selection", {}, R"~({frame, point, unit?: word|line|paragraph|story} — moves the selection's focus to the point; with `unit`, after a text.selectAt, the selection grows by whole units from the unit first selected (a drag after a double, triple or quadruple click))~", has_doc, extend_to, true, false),  // 3
      row(std::nullopt, "text.selectWord", "Select Word", {}, R"~({frame, point} — the word (or run of spaces) under the point)~", has_doc, select_word, true, false),  // 4
      row(std::nullopt, "text.selectAt", "Select Text Unit", {}, R"~({frame, point, unit: word|line|paragraph|story} — what a double, triple, quadruple or quintuple click selects: the word (or run of spaces) under the point, its line, its paragraph with the paragraph return, or the whole story)~", has_doc, select_at_unit, true, false),  // 5
      row(std::nullopt, "type.pickUpFormat", "Apply Text Attributes (Eyedropper)", {}, R"~({frame, point} — the Eyedropper with text selected: the character and paragraph formatting (styles and overrides) of the text under the point go to the selected text)~", has_text, pick_up_format, true, true),  // 6
      row(std::nullopt, "text.selectSentence", "Select Sentence", {}, R"~({frame, point} — the sentence under the point)~", has_doc, select_sentence, true, false),  // 7
      row(std::nullopt, "text.selectParagraph", "Select Paragraph", {}, R"~({frame, point} — the paragraph under the point, without its paragraph return)~", has_doc, select_paragraph, true, false),  // 8
      row(std::nullopt, "text.selectStory", "Select Story", {}, R"~({frame, point} — all the text of the story under the point, threaded frames included)~", has_doc, select_story, true, false),  // 9
      row(std::nullopt, "text.select", "Select Text", {}, R"~({story, anchor, focus} (UTF-8 byte offsets into the story text, as find.find reports them: á or — counts 2 or 3))~", has_doc, select_text, true, false),  // 10
      row(std::nullopt, "text.insert", "Type", {}, R"~({text, raw?: bool (no typographer's quotes)} — replaces the selected text)~", has_text, insert, true, true),  // 11
      row(std::nullopt, "text.deleteSurrounding", "Delete Surrounding Text", {}, R"~({before?: int, after?: int, bytes?: bool, commit?: string} — removes the text around the selection (an input method's delete-surrounding), keeps the selection and its direction, and with `commit` types that text over it: one undo step)~", has_text, delete_surrounding, true, true),  // 12
      row(std::nullopt, "text.delete", "Delete Text", {}, R"~({forward?: bool, word?: bool})~", has_text, delete_, true, true),  // 13
      row(std::nullopt, "text.move", "Move Caret", {}, R"~({dir: left|right|up|down|lineStart|lineEnd|storyStart|storyEnd, extend?, word?})~", has_text, move_caret, true, false),  // 14
      row(std::nullopt, "text.exitToFrame", "Select Frame", {}, R"~({})~", has_doc, exit_to_frame, true, false),  // 15
      row(std::nullopt, "story.setDirection", "Story Column Direction", {"Type", "Story Column Direction"}, R"~({story?, frame?: a text frame of the story, direction: leftToRight|rightToLeft} — column progression, independent of paragraph direction)~", has_doc, story_set_direction, true, true),  // 16
      row(std::nullopt, "story.options", "Story Options", {}, R"~({story?, frame?: a text frame of the story (default: the stories of the text selection or the selected frames), opticalMargin?: bool — Optical Margin Alignment: punctuation and letter edges hang outside the frame in every paragraph of the story except those with ignoreOpticalMargin, opticalMarginSize?: pt (0.1–1296, default 12) — the type size the hang amounts are set for} → {stories})~", has_doc, story_options, true, true),  // 17
      row(std::nullopt, "story.setText", "Set Story Text", {}, R"~({story, text} — replace a story's whole text)~", has_doc, story_set_text, true, true),  // 18
      row(std::nullopt, "story.replaceRange", "Edit Story", {}, R"~({story, start, end, text} — replace a byte range keeping surrounding formatting)~", has_doc, story_replace_range, true, true),  // 19
      row(std::nullopt, "story.get", "Get Story", {}, R"~({story? | frame?} → text, frames, paragraphs, vertical, overset)~", has_doc, story_get, false, false),  // 20
      row(std::nullopt, "type.fillWithPlaceholder", "Fill with Placeholder Text", {"Type"}, R"~({frame?, story?})~", has_text_or_frames, fill_placeholder, true, true),  // 21
      row(std::nullopt, "type.char", "Character Formatting", {}, R"~({attrs: {fontFamily?, fontStyle?, size?, leading?: {kind:auto}|{kind:points,value}, tracking?, kerning?, hScale?, vScale?, baselineShift?, fill?, capitalization?, underline?, …}})~", has_text_or_frames, type_char, true, true),  // 22
      row(std::nullopt, "type.kernPair", "Kerning", {}, R"~({kerning: {kind: metrics|optical|none}|{kind: manual, value: 1/1000 em}|null} — at a caret in text, the pair at the caret (the character before the caret takes it); at the start of a story or paragraph, the next typing; a selection or frames take it like `type.char`)~", has_text_or_frames, kern_pair, true, true),  // 23
      row(std::nullopt, "type.para", "Paragraph Formatting", {}, R"~({attrs: {align?, leftIndent?, firstLineIndent?, spaceBefore?, spaceAfter?, dropCapLines?, dropCapChars?, dropCapStyle?, dropCapAlignLeft?, dropCapScaleDescenders?, hyphenate?: bool (default true), composer?, opticalMargin?: bool (hang at each character's own size; a story with story.options opticalMargin overrides it), ignoreOpticalMargin?: bool (no hang in the paragraph), tabs?, ruleAbove?/ruleBelow?: {on?, weight?, color?, tint?, columnWidth?, offset?, leftIndent?, rightIndent?} (only the named rule fields change), …}})~", has_text_or_frames, type_para, true, true),  // 24
      row(std::nullopt, "type.align", "Align", {}, R"~({align: left|center|right|leftJustified|…})~", has_text_or_frames, type_align, true, true),  // 25
      row("Cmd+Shift+L", "type.alignLeft", "Align Left", {}, R"~({})~", has_text_or_frames, align_left, true, true),  // 26
      row("Cmd+Shift+C", "type.alignCenter", "Align Center", {}, R"~({})~", has_text_or_frames, align_center, true, true),  // 27
      row("Cmd+Shift+R", "type.alignRight", "Align Right", {}, R"~({})~", has_text_or_frames, align_right, true, true),  // 28
      row("Cmd+Shift+J", "type.justify", "Justify Left", {}, R"~({})~", has_text_or_frames, justify, true, true),  // 29
      row("Cmd+Shift+B", "type.bold", "Bold", {}, R"~({on?: bool} — the family's bold style, keeping italic (style linking); toggles when `on` is left out)~", has_text_or_frames, bold, true, true),  // 30
      row("Cmd+Shift+I", "type.italic", "Italic", {}, R"~({on?: bool} — the family's italic style, keeping the weight (style linking); toggles when `on` is left out)~", has_text_or_frames, italic, true, true),  // 31
      row(std::nullopt, "type.swapFillStroke", "Swap Text Fill and Stroke", {}, R"~({} — swap each selected character's resolved fill/stroke and tints; at a caret, swap the next typing's colors)~", has_text_or_frames, swap_fill_stroke, true, true),  // 32
      row("Cmd+Shift+U", "type.underline", "Underline", {}, R"~({})~", has_text_or_frames, underline, true, true),  // 33
      row("Cmd+Shift+K", "type.allCaps", "All Caps", {}, R"~({})~", has_text_or_frames, all_caps, true, true),  // 34
      row(std::nullopt, "type.tateChuYoko", "Tate-Chu-Yoko", {}, R"~({on?: bool} — set the selected text horizontally within one em of a vertical line (toggles by default))~", has_text_or_frames, tate_chu_yoko, true, true),  // 35
      row(std::nullopt, "type.ruby", "Ruby", {}, R"~({text?, type?: group|perCharacter, alignment?: left|center|right|fullJustify|jis|equalAki|oneAki, position?: aboveRight|belowLeft, xOffset?, yOffset? (pt), font?, fontStyle? ("" = the text's), size? (pt; null = half the text size), xScale?, yScale? (%), openTypePro?: bool, autoTcyDigits?: 0-9, autoTcyIncludeRoman?: bool, autoTcyAutoScale?: bool, overhang?: none|oneRuby|halfRuby|oneChar|halfChar|noLimit, parentSpacing?: noAdjustment|bothSides|aki121|equalAki|fullJustify, autoAlign?: bool, autoScaling?: bool, scalingPercent? (%), fill?, stroke? (swatch; "" = the text's), fillTint?, strokeTint? (%; null = the text's), strokeWeight? (pt; null = the text's), overprintFill?, overprintStroke?: auto|on|off} — the reading set over the selected text and how it is placed; empty text removes it. Per-character ruby separates the readings with U+3000)~", has_text_or_frames, ruby_cmd, true, true),  // 36
      row(std::nullopt, "type.kenten", "Kenten", {}, R"~({on?: bool, kind?: sesameDot|whiteSesameDot|fisheye|blackCircle|smallBlackCircle|bullseye|blackTriangle|whiteTriangle|whiteCircle|smallWhiteCircle|custom, character?: text (custom kind), font?: family (custom kind), fontStyle?, size?: pt (null: half the text size), distance?: pt, position?: aboveRight|belowLeft, alignment?: center|start, xScale?: %, yScale?: %, fill?: swatch ("": the text's), fillTint?: %, stroke?: swatch, strokeTint?: %, strokeWeight?: pt, overprintFill?: auto|on|off, overprintStroke?: auto|on|off} — emphasis marks beside the selected characters (toggles by default; any setting turns them on))~", has_text_or_frames, kenten_cmd, true, true),  // 37
      row(std::nullopt, "type.shatai", "Shatai", {}, R"~({magnification?: % (0 = off), angle?: degrees, adjustRotation?: bool, adjustTsume?: bool} — slant the selected characters by compressing them across a direction)~", has_text_or_frames, shatai_cmd, true, true),  // 38
      row(std::nullopt, "type.autoTateChuYoko", "Auto Tate-Chu-Yoko", {}, R"~({digits?: 0..10 (0 = off), includeRoman?: bool} — in vertical text, set runs of up to `digits` half-width digits (and roman letters) across one em, for the selected paragraphs)~", has_text_or_frames, auto_tcy_cmd, true, true),  // 39
      row(std::nullopt, "type.gridSettings", "Grid Settings", {}, R"~({alignment?: none|romanBaseline|emTop|emCenter|emBottom|icfTop|icfBottom, firstLineOnly?: bool, gyoudori?: 0..100 (0 = auto), paragraphGyoudori?: bool} — how the selected paragraphs sit on the baseline grid)~", has_text_or_frames, grid_settings_cmd, true, true),  // 40
      row(std::nullopt, "type.rotateRoman", "Rotate Roman Characters in Vertical Text", {}, R"~({on?: bool} — half-width characters stand upright in vertical text, for the selected paragraphs (toggles by default))~", has_text_or_frames, rotate_roman, true, true),  // 41
      row(std::nullopt, "type.romanWordBreak", "Roman Word Break", {}, R"~({on?: bool} — roman words in the selected paragraphs may break between any two letters, without a hyphen (toggles by default))~", has_text_or_frames, roman_word_break, true, true),  // 42
      row(std::nullopt, "type.warichu", "Warichu", {}, R"~({on?: bool, lines?: int, size?: number, lineSpacing?: number, align?: auto|left|center|right|justify, charsBeforeBreak?: int, charsAfterBreak?: int} — set the selection as an inline note in smaller lines inside one line height (toggles by default))~", has_text_or_frames, warichu_cmd, true, true),  // 43
      row(std::nullopt, "type.storyDirection", "Story Direction", {}, R"~({vertical: bool} — the stories of the text selection or the selected frames: vertical lines run top to bottom and follow each other right to left, in every frame of the thread)~", has_text_or_frames, story_direction, true, true),  // 44
      row(std::nullopt, "type.kernStep", "Kerning/Tracking Step", {}, R"~({steps?: n (default 1; negative tightens), amount?: 1/1000 em (in place of steps × the document's kerningIncrement)} — with a caret, the manual kerning between the characters at the caret (from the pair's manual value, else 0); with a selection, the tracking of the selected text)~", has_text_or_frames, kern_step, true, true),  // 45
      row("Cmd+Shift+.", "type.sizeUp", "Increase Point Size", {}, R"~({})~", has_text_or_frames, size_up, true, true),  // 46
      row("Cmd+Shift+,", "type.sizeDown", "Decrease Point Size", {}, R"~({})~", has_text_or_frames, size_down, true, true),  // 47
      row(std::nullopt, "type.changeCase", "Change Case", {"Type"}, R"~({case: upper|lower|title|sentence} — the selected text, or the stories of selected frames (formatting kept))~", has_text_or_frames, change_case, true, true),  // 48
      row(std::nullopt, "type.openType", "OpenType", {}, R"~({feature?: dlig|frac|ordn|swsh|titl|calt|zero|ssNN|any tag, on?: bool (default: toggle), figures?: tabularLining|proportionalOldstyle|proportionalLining|tabularOldstyle|default, stylisticSets?: [1–20]} → {features, figures})~", has_text_or_frames, open_type, true, true),  // 49
      row(std::nullopt, "style.breakLink", "Break Link to Style", {}, R"~({kind: paragraph|character} — the selected text keeps its look as local formatting, with [No Paragraph Style] / [None])~", has_text_or_frames, break_link, true, true),  // 50
      row(std::nullopt, "type.selectionAttrs", "Selection Attributes", {}, R"~({mixed?: bool} → resolved character/paragraph attributes at the text selection; `ownChars`: what the text has of its own over its paragraph (its character style's attributes and its overrides, what a character style made from the selection sets); with mixed, paraMixed lists the paragraph attributes that differ across the selected paragraphs; the selection's start as `selectedText` (one line, up to 60 characters); `storyOptions` {opticalMargin, opticalMarginSize} of the stories story.options would change (null where they differ))~", has_doc, selection_attrs, false, false),  // 51
      row(std::nullopt, "type.openTypeFeatures", "OpenType Features", {}, R"~({} → the OpenType features and stylistic sets the selected text's fonts offer, each with its applied and available state (none, some or all of the selection))~", has_doc, open_type_features, false, false),  // 52
      row(std::nullopt, "type.feature", "Set OpenType Features", {}, R"~({features: {tag: true|false, …}} — turns OpenType features on or off across the selected text, keeping each run's other features)~", has_doc, set_features, true, true),  // 53
  };
}

// [SECTION] What the forwarding rows pass on

json::Value attrs_arg(const json::Value& params) {
  // The object test comes first so that keys are looked up only in an object. Parameters that are
  // null or an array skip to the return below and are handed over whole.
  if (params.is_object() && params.contains("attrs")) return params["attrs"];
  // The bare form: without an "attrs" key the parameters are themselves the attributes. Nothing is
  // filtered, so every key the caller sent reaches the formatting function.
  return params;
}

json::Value align_arg(const json::Value& params) {
  // Starts from an empty object and not from a copy of the parameters, which is what drops the
  // other keys: {"align": "center", "leftIndent": 5} becomes {"align": "center"}.
  json::Value out = json::Value::object();
  // Only the presence of the key is tested. An "align" that is null or a number is passed on as it
  // stands, and the "left" default applies just when the key is absent or the parameters are not
  // an object.
  if (params.is_object() && params.contains("align"))
    out["align"] = params["align"];
  else
    out["align"] = "left";
  return out;
}

std::string select_unit(const json::Value& params) { return str_param(params, "unit").value_or("word"); }

bool tate_chu_yoko_on(const Session& session, const json::Value& params) {
  // A value of another type is not refused but treated as if it were left out: {"on": false} turns
  // the attribute off, while {"on": "false"} falls through to the toggle.
  if (params.is_object() && params.contains("on") && params["on"].is_boolean()) return params["on"].get<bool>();
  return !char_flag_on(session, CharFlag::tate_chu_yoko);
}

// [SECTION] Story commands

namespace {

/// The text selection in `story`'s own text, each end moved back to a character boundary of the
/// new text.
void floor_selection(doc::Selection& sel, const doc::Story& story) {
  // Leaves the selection alone in three cases: there is no text selection, it is in another story,
  // or it is inside a cell. Offsets with a cell count bytes of that cell's text, so flooring them
  // against the story's own text would move them to unrelated places.
  if (!sel.text || sel.text->story != story.id || sel.text->cell) return;
  // Offsets are bytes, and new text can put a multi-byte character where a boundary used to be. In
  // "aé" the boundaries are 0, 1 and 3, so an end at 2 moves to 1. Each end is floored on its own,
  // which keeps the direction of the selection, though both ends may land on the same boundary and
  // leave a caret.
  sel.text->anchor = story.floor_char_boundary(sel.text->anchor);
  sel.text->focus = story.floor_char_boundary(sel.text->focus);
}

}  // namespace

// Wraps the document's own error so that handlers which fail to find a story all answer with the
// same refusal. It is declared in the header because the formatting transfer commands return it
// too.
EngineError no_such_story(doc::StoryId id) { return EngineError::from(doc::DocError::no_such_story(id)); }

// Everything that depends on the parameters is checked before the edit begins, so a call with no
// story or a wrong direction is refused without entering `session.edit`. The callback then has
// only a missing story left to report.
CmdResult story_set_direction(Session& session, const json::Value& params) {
  static constexpr std::string_view k_id = "story.setDirection";
  // 1.
  const std::optional<doc::StoryId> id = story_of(session, params);
  if (!id) return std::unexpected(bad(k_id, "no story"));
  // 2.
  if (!params.is_object() || !params.contains("direction")) return std::unexpected(bad(k_id, "missing direction"));
  // Conversion to the enum doubles as validation: a name that is no direction gives an error, and
  // its message is passed on under this command's id.
  const auto direction = json::from_value<doc::TextDirection>(params["direction"]);
  if (!direction) return std::unexpected(bad(k_id, direction.error().message));
  // 3.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // Step 1 yields only an id, so the story is looked up again in the document the edit hands
    // over. A pointer taken from the session's document beforehand would not be the one to write
    // through.
    doc::Story* story = d.story_mut(*id);
    if (!story) return std::unexpected(no_such_story(*id));
    story->direction = *direction;
    // The direction is written straight into the field, with no `Story` method involved, so the
    // revision has to be raised by hand. Without this, code that compares revisions to notice a
    // change would take the story for unchanged.
    ++story->rev;
    return ok();
  });
}

// Replaces the text through the document and not through the story, then repairs the selection in
// two steps whose order matters: first out of any cell, then onto character boundaries.
CmdResult story_set_text(Session& session, const json::Value& params) {
  static constexpr std::string_view k_id = "story.setText";
  // 1.
  const std::optional<std::uint64_t> id = id_param(params, "story");
  // The story must be named outright. There is no `story_of` lookup as in story.setDirection, so
  // replacing a whole text never depends on what happens to be selected.
  if (!id) return std::unexpected(bad(k_id, "missing story"));
  const std::string text = text_param(params, "text");
  // 2.
  return session.edit([&](doc::Document& d, doc::Selection& sel) -> CmdResult {
    // The lookup of the story is part of this call, so an unknown id surfaces as its error. The
    // early return also keeps the selection untouched when nothing was replaced.
    if (auto set = d.set_story_text(doc::StoryId{*id}, text); !set) return std::unexpected(EngineError::from(set.error()));
    // 3. The story's tables and notes are gone, so a selection in one of them comes back to the
    // story's own text.
    if (sel.text && sel.text->story.value == *id) sel.text->cell.reset();
    // The dereference relies on the success above, which means that the story exists. This has to
    // follow the reset of the cell: `floor_selection` skips a selection that has one, so in the
    // opposite order offsets taken from a table or note would stay unadjusted in the story's own
    // text.
    floor_selection(sel, *d.story(doc::StoryId{*id}));
    return ok();
  });
}

// Edits a byte range in place, so text outside it keeps its formatting. One call covers insertion
// (start equals end), deletion (empty text) and replacement.
CmdResult story_replace_range(Session& session, const json::Value& params) {
  static constexpr std::string_view k_id = "story.replaceRange";
  // 1.
  const std::optional<std::uint64_t> id = id_param(params, "story");
  if (!id) return std::unexpected(bad(k_id, "missing story"));
  // Without a start the range begins at the top of the story. `id_param` serves for offsets as
  // well as ids because both are read as unsigned 64-bit numbers.
  const std::uint64_t start = id_param(params, "start").value_or(0);
  // Falling back to `start` makes a call without `end` a pure insertion: {start: 4, text: "x"}
  // gives the range 4..4 and removes nothing.
  const std::uint64_t end = id_param(params, "end").value_or(start);
  const std::string text = text_param(params, "text");
  // 2.
  return session.edit([&](doc::Document& d, doc::Selection& sel) -> CmdResult {
    const doc::StoryId sid{*id};
    doc::Story* story = d.story_mut(sid);
    if (!story) return std::unexpected(no_such_story(sid));
    const std::size_t n = story->len();
    // The order of the tests matters: the two comparisons run first, so `floor_char_boundary` is
    // asked only about offsets within the story. An offset is on a boundary when flooring leaves
    // it unchanged. In "aé", 3 bytes long, 1..3 passes, 2..3 fails because 2 floors to 1, and 1..4
    // fails because 4 is past the end.
    const bool on_boundaries = start <= end && end <= n && story->floor_char_boundary(start) == start &&
                               story->floor_char_boundary(end) == end;
    // A bad range is refused and not rounded, since rounding would replace bytes the caller did
    // not name. The check stands before the replacement, so the text is unchanged on refusal, and
    // the message carries the story's length so that the caller can correct the offsets.
    if (!on_boundaries)
      return std::unexpected(bad(
          k_id, fmt::format("range {}..{} must be UTF-8 byte offsets on character boundaries, start <= end; the "
                            "story is {} bytes",
                            start, end, n)));
    // 3.
    story->replace(start, end, text);
    // 4. A selection inside a table or note the range removed comes back to the story's text.
    if (sel.text && sel.text->story == sid && sel.text->cell && !d.text_story(sid, sel.text->cell))
      sel.text = doc::TextSel{sid, start, start, sel.text->frame, std::nullopt};
    // Covers a selection that was in the story's own text all along. The caret step 4 may have
    // made at `start` is already on a boundary, as the bytes before it did not change, and a
    // selection in a table or note that still exists is passed over because it has a cell.
    floor_selection(sel, *story);
    json::Value out = json::Value::object();
    // This is the length after the edit, in bytes, from which a caller can work out the offsets
    // for a next edit: putting 4 bytes over 2..5 of a 10-byte story reports 11.
    out["length"] = story->len();
    return out;
  });
}

// Answers from two sources: the document, which gives the summary, and the layout cache, which may
// have nothing for this story. Only a failure of the first is a refusal; a missing layout just
// leaves its two fields null.
CmdResult story_get(Session& session, const json::Value& params) {
  static constexpr std::string_view k_id = "story.get";
  // 1.
  auto state = session.doc();
  // Only the error is moved out of `state`. On success it has to live to the end of the function,
  // because the document reference taken below points into what it holds.
  if (!state) return std::unexpected(std::move(state.error()));
  // 2.
  const std::optional<doc::StoryId> id = story_of(session, params);
  if (!id) return std::unexpected(bad(k_id, "no story"));
  // 3.
  const doc::Document& d = *(*state)->doc;
  // The summary is taken as a value of its own, so the layout fields can be added to it without
  // touching the document. It is empty when the id names no story.
  std::optional<json::Value> summary = d.story_summary(*id);
  if (!summary) return std::unexpected(no_such_story(*id));
  // 4. Without the composer nothing is known of the layout.
  const std::optional<StoryFit> fit = session.seams().cached_story(*session.cache, d, *id);
  (*summary)["overset"] = nullptr;
  (*summary)["lines"] = nullptr;
  // A null `overset` has two meanings, and `lines` tells them apart: with `lines` null the layout
  // is not known, while with a line count the story is laid out and has no overset text.
  if (fit) {
    std::size_t shown = 0;
    // The furthest end over the frames is where the visible text stops, and taking the maximum
    // makes this independent of their order. Ends of 120 and 300 give 300; with no frames it stays
    // 0, so all the text counts as hidden.
    for (const StoryFit::Frame& f : fit->frames) shown = std::max(shown, f.end);
    // What is reported is an offset and not a flag: the text from this position on does not fit.
    // An offset of 0 is therefore a real answer and must not be read as "no overset".
    if (fit->overset) (*summary)["overset"] = shown;
    (*summary)["lines"] = fit->lines;
  }
  // The move has to be written out, because `*summary` is not the name of a local variable and a
  // plain return would copy the whole JSON value.
  return std::move(*summary);
}

}  // namespace vt::engine::cmd::text
