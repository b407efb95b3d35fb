#pragma once
// The East Asian typography commands: ruby, kenten, shatai and warichu on characters, automatic
// tate-chu-yoko and the baseline-grid settings on paragraphs. None of them touches a story itself:
// each reads and clamps its parameters into one attribute object and hands it to `format_chars` or
// `format_paras`, so every parameter is checked before anything changes, and refusals raised there
// name "type.char" or "type.para".
//
// The enumeration parameters are read by the JSON kit's enumeration codec over the tables the
// stored forms use (doc/emphasis_marks.h, doc/ruby.h), so a name the document would refuse to
// read is refused here in the same words.

#include "base/json_fwd.h"
#include "engine/engine_error.h"

namespace vt::engine {
class Session;
}

namespace vt::engine::cmd::text {

/// "type.ruby": every parameter given becomes one ruby attribute; no toggle, and an empty set is
/// still applied.
CmdResult ruby_cmd(Session& session, const base::json::Value& params);
/// "type.kenten": the settings given turn the marks on; without any, the marks toggle by the
/// first target's own override; "on" false drops every setting.
CmdResult kenten_cmd(Session& session, const base::json::Value& params);
/// "type.shatai": magnification, angle and the two adjustments; refuses an empty set.
CmdResult shatai_cmd(Session& session, const base::json::Value& params);
/// "type.warichu": on, off or a toggle; the settings only when turning it on. Values of the wrong
/// kind are passed over without a refusal.
CmdResult warichu_cmd(Session& session, const base::json::Value& params);
/// "type.autoTateChuYoko": the digit count and roman letters, on the selected paragraphs.
CmdResult auto_tcy_cmd(Session& session, const base::json::Value& params);
/// "type.gridSettings": how the selected paragraphs sit on the baseline grid.
CmdResult grid_settings_cmd(Session& session, const base::json::Value& params);

}  // namespace vt::engine::cmd::text
