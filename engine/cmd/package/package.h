#pragma once
// The package family: "file.package" gathers the active document, its placed files, the font
// files that draw its text, an IDML copy, an optional PDF and a report into one folder;
// "links.copyTo" copies placed files into a folder and relinks the document to them. Both write
// only through the guarded writer of output_root.h. Built with the PDF production.

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/json_fwd.h"
#include "doc/document.h"
#include "engine/cmd/package/output_root.h"
#include "engine/command.h"
#include "fonts/face.h"

namespace vt::compose {
struct ComposedStory;
}

namespace vt::engine::cmd::package {

/// A copy that could not take its own name because the folder held another file of that name.
struct RenamedLink {
  std::string wanted;
  std::string name;
};

struct WrittenLinks {
  doc::Document relinked;
  std::vector<fs::path> written;
  std::vector<RenamedLink> renamed;
};

/// The used assets (of `ids` when given) written into `target`, the copy linking each to its file:
/// "{prefix}/{name}" with a prefix, else the written path. An asset whose linked file (resolved
/// against `document_path`) lies in `target` is linked to it and not written. No file the run did
/// not write is replaced: a copy whose name is held by other bytes takes a numbered name.
[[nodiscard]] std::expected<WrittenLinks, EngineError> write_links(const OutputRoot& root, const doc::Document& document,
                                                                   const std::optional<fs::path>& document_path,
                                                                   const fs::path& target,
                                                                   const std::optional<std::set<doc::AssetId>>& ids,
                                                                   const std::optional<std::string>& prefix);

/// The face's font file copied into `fonts_dir` when its kind and licence allow; the report line's
/// note ("" when copied or already copied in this run). A file the folder already held is never
/// replaced: one of the very bytes is taken as the copy, another makes the copy take the next free
/// name, noted in `renamed`.
[[nodiscard]] std::string copy_font(const OutputRoot& root, const vt::fonts::FontFace& face, const fs::path& fonts_dir,
                                    std::vector<fs::path>& copied, std::vector<std::string>& taken,
                                    std::vector<fs::path>& written, std::vector<RenamedLink>& renamed);

/// Appends the faces drawing the composition's text, first seen first, down to 16 levels of
/// nested cells and notes.
void drawn_faces(const compose::ComposedStory& composition, std::uint32_t depth,
                 std::vector<vt::fonts::FaceRef>& faces);

[[nodiscard]] CmdResult package(Session& session, const base::json::Value& params);
[[nodiscard]] CmdResult copy_links(Session& session, const base::json::Value& params);

#ifdef VT_ENGINE_NO_PDF_WRITER
[[nodiscard]] inline std::vector<CommandSpec> specs() { return {}; }
#else
/// "file.package" and "links.copyTo".
[[nodiscard]] std::vector<CommandSpec> specs();
#endif

}  // namespace vt::engine::cmd::package
