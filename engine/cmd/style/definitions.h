#pragma once
// Creating and changing paragraph and character style definitions. A definition is an override
// record over its based-on style; apart from a rename (which goes through `rename_style`), these
// commands never touch text.
//
// Parameters are read and type-checked before the edit frame; whether named styles exist, whether
// a based-on makes a cycle and whether a name may be used are checked inside it, on the working
// copy, and the first failing check is the one reported.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_fwd.h"
#include "doc/char_attrs.h"
#include "doc/para_attrs.h"
#include "engine/engine_error.h"

namespace vt::doc {
struct Styles;
}

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::style {

/// "style.paragraph.create": {name, basedOn?, nextStyle?, para?, chars?, fromSelection?} → {name}.
CmdResult create_para(Session& session, const base::json::Value& params);
/// "style.paragraph.edit": {name, rename?, basedOn?, nextStyle?, resetToBase?, para?, chars?}.
CmdResult edit_para(Session& session, const base::json::Value& params);
/// "style.character.create": {name, basedOn?, chars?, fromSelection?} → {name}.
CmdResult create_char(Session& session, const base::json::Value& params);
/// "style.character.edit": {name, rename?, basedOn?, chars?}.
CmdResult edit_char(Session& session, const base::json::Value& params);

/// The object under `key` of `params` read as character overrides, members in key order. Absent
/// or null gives the empty record; refusals are the invalid-parameters error of `id`: "{key} must
/// be an object of attributes", or "{key}: " and the attribute's reason.
[[nodiscard]] std::expected<doc::CharAttrs, EngineError> attrs(std::string_view id, std::string_view key,
                                                               const base::json::Value& params);
/// The same for paragraph overrides; a partial rule object is completed from `base`.
[[nodiscard]] std::expected<doc::ParaAttrs, EngineError> attrs(std::string_view id, std::string_view key,
                                                               const base::json::Value& params,
                                                               const doc::ParaProps& base);

/// A null "startAt" member of `para` (key matched without underscores, ASCII case folded) puts
/// `over` into continue numbering, which a plain null cannot say.
void continue_numbering(const base::json::Value* para, doc::ParaAttrs& over);
/// A null member named exactly "kinsoku" of `para` puts `over` into the default kinsoku rules.
void explicit_default_kinsoku(doc::ParaAttrs& over, const base::json::Value* para);

/// The name a new style of the kind takes: `wanted`, or the first "{wanted} {n}" from n = 2 that no
/// style of the kind has. "[None]" is no character style, so it counts as free.
[[nodiscard]] std::string unique_style_name(const doc::Styles& styles, bool character,
                                            std::string_view wanted);
/// Whether a new or renamed style may take `name`: not empty once white space is trimmed, and not
/// beginning with "[" (the built-in names, "[None]" among them).
[[nodiscard]] bool usable_style_name(std::string_view name);

}  // namespace vt::engine::cmd::style
