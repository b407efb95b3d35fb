/*
 * Reads and edits the document's file information for two commands. An edit copies the stored
 * record, applies the members of the request to the copy one by one, and enters the session's edit
 * only when all were accepted and the copy differs from what is stored. A refusal therefore leaves
 * the document as it was, and a request that repeats the stored values returns before an edit
 * begins. Both commands answer through the same JSON conversion, so their replies have the same
 * shape.
 */
#include "engine/cmd/file_info/file_info.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "base/json.h"
#include "doc/document.h"
#include "doc/white_space.h"
#include "engine/cmd/readers.h"
#include "engine/cmd/rows.h"
#include "engine/session.h"

namespace vt::engine::cmd::file_info {
namespace json = base::json;

namespace {

constexpr std::string_view k_info = "file.info";

using TextField = std::string doc::FileInfo::*;

/// The text fields by key; "keywords" is the one field that is no text.
constexpr std::array<std::pair<std::string_view, TextField>, 5> k_text_fields{{
    {"author", &doc::FileInfo::author},
    {"copyrightInfoUrl", &doc::FileInfo::copyright_info_url},
    {"copyrightNotice", &doc::FileInfo::copyright_notice},
    {"description", &doc::FileInfo::description},
    {"documentTitle", &doc::FileInfo::document_title},
}};

// Null gives an empty list, one string is split by `parse_keywords`, and an array goes through
// `clean_keywords`. An array element that is no string, null included, refuses the whole list.
std::expected<std::vector<std::string>, EngineError> keywords_of(const json::Value& v) {
  if (v.is_null()) return std::vector<std::string>{};
  if (v.is_string()) return doc::parse_keywords(v.get_ref<const std::string&>());
  if (!v.is_array()) return std::unexpected(bad(k_info, "`keywords` must be a list of strings or one string"));
  // Views into the strings held by `v`, which outlives them here, so the pieces are gathered
  // without copying their text.
  std::vector<std::string_view> pieces;
  pieces.reserve(v.size());
  for (const json::Value& e : v) {
    if (!e.is_string()) return std::unexpected(bad(k_info, "`keywords` must be strings"));
    pieces.emplace_back(e.get_ref<const std::string&>());
  }
  return doc::clean_keywords(pieces);
}

/// Sets one member on `info`; the refusal names the member.
std::expected<void, EngineError> apply_member(doc::FileInfo& info, const std::string& key, const json::Value& v) {
  if (key == "keywords") {
    auto words = keywords_of(v);
    if (!words) return std::unexpected(std::move(words.error()));
    info.keywords = std::move(*words);
    return {};
  }
  // The member pointers let one loop serve all the text fields; a key that matches none of them
  // falls out of the loop and is refused.
  for (const auto& [name, field] : k_text_fields) {
    if (key != name) continue;
    if (v.is_null()) {
      (info.*field).clear();
    } else if (v.is_string()) {
      // White space at both ends is dropped before storing, so a string of nothing else clears the
      // field just as null does.
      info.*field = std::string(doc::trim_white_space(v.get_ref<const std::string&>()));
    } else {
      return std::unexpected(bad(k_info, fmt::format("`{}` must be a string", key)));
    }
    return {};
  }
  return std::unexpected(bad(k_info, fmt::format("unknown field `{}`", key)));
}

}  // namespace

json::Value to_json(const doc::FileInfo& info) {
  json::Value out = json::Value::object();
  for (const auto& [name, field] : k_text_fields) out[std::string(name)] = info.*field;
  out["keywords"] = info.keywords;
  return out;
}

CmdResult file_info(Session& session, const json::Value& params) {
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  // 1., 2.
  const doc::FileInfo& stored = (*state)->doc->file_info;
  // Null parameters turn the editing command into a plain read.
  if (params.is_null()) return to_json(stored);
  if (!params.is_object()) return std::unexpected(bad(k_info, "the parameters must be an object of fields"));
  // 3. The object keeps its members in key order, which is the order they are examined in.
  doc::FileInfo next = stored;
  // Members applied before a refused one have changed only `next`, a local copy that is discarded
  // on return.
  for (const auto& [key, value] : params.items())
    if (auto applied = apply_member(next, key, value); !applied) return std::unexpected(std::move(applied.error()));
  // 4.
  if (next == stored) return to_json(stored);
  // 5.
  return session.edit([&](doc::Document& d, doc::Selection&) -> CmdResult {
    // `next` is moved from here, so the answer is built from the document's own record.
    d.file_info = std::move(next);
    return to_json(d.file_info);
  });
}

CmdResult file_info_get(Session& session, const json::Value&) {
  auto state = session.doc();
  if (!state) return std::unexpected(std::move(state.error()));
  return to_json((*state)->doc->file_info);
}

std::vector<CommandSpec> specs() {
  return {
      row(std::nullopt, "file.info", "File Info…", {"File"}, R"~({documentTitle?, author?, description?, keywords?: ["a", "b"] | "a; b", copyrightNotice?, copyrightInfoUrl?}: each field given replaces the stored one ("" or null clears it) → the file info)~", has_doc, file_info, true, true),
      row(std::nullopt, "file.info.get", "File Info", {}, R"~({} → the file info, without changing the document)~", has_doc, file_info_get, false, false),
  };
}

}  // namespace vt::engine::cmd::file_info
