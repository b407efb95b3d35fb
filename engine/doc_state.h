#pragma once
// One open document: its current value, selection, history, file path and revision.
//
// Two process-wide counters number what the engine hands out, both from 1 and never reused: every
// installed document value takes a new revision (caches compare revisions, so two different values
// never share one), and every new document state takes a new recovery id.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/shared.h"
#include "doc/document.h"
#include "doc/ids.h"
#include "doc/selection.h"
#include "engine/history.h"
#include "engine/json_value.h"

namespace vt::engine {

namespace cmd::style {
struct SampledImage;
}
struct LiveCaptions;  // engine/live_captions.h

/// A new revision number (the first one handed out is 1).
[[nodiscard]] std::uint64_t new_revision() noexcept;
/// A new recovery id (the first one handed out is 1).
[[nodiscard]] std::uint64_t new_uid() noexcept;

/// A document font scope of the process-wide font database, closed when the last holder lets go.
/// The font library opens scopes and gives the function that closes them.
class FontScope {
 public:
  FontScope(std::uint32_t number, std::function<void(std::uint32_t)> close)
      : number_(number), close_(std::move(close)) {}
  ~FontScope() {
    if (close_) close_(number_);
  }
  FontScope(const FontScope&) = delete;
  FontScope& operator=(const FontScope&) = delete;

  [[nodiscard]] std::uint32_t number() const noexcept { return number_; }

 private:
  std::uint32_t number_;
  std::function<void(std::uint32_t)> close_;
};

/// A recovery folder that holds a crash-recovery copy of the document, and the id it was written
/// under.
struct RecoveryCheckpoint {
  std::filesystem::path folder;
  std::uint64_t uid = 0;
  friend bool operator==(const RecoveryCheckpoint&, const RecoveryCheckpoint&) = default;
};

/// A file as the document last read or wrote it, so that a save can tell that another program has
/// changed it since.
struct DiskIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;
  friend bool operator==(const DiskIdentity&, const DiskIdentity&) = default;
};

/// A command with its parameters, as previews and logs keep them.
struct CommandCall {
  std::string id;
  JsonValue params;
  friend bool operator==(const CommandCall&, const CommandCall&) = default;
};

/// The pointer interaction in progress on one document.
struct Interaction {
  /// The selection when the interaction began.
  doc::Selection selection;
  /// The label of the undo step a commit records.
  std::string label;
  /// The command most recently previewed.
  std::optional<CommandCall> preview;
  /// The document value and revision when the interaction began.
  base::Shared<doc::Document> doc;
  std::uint64_t revision = 0;
  /// Opened by a tool's actions: the commands those actions run belong to the gesture and do not
  /// commit it.
  bool gesture = false;
};

struct DocState {
  static constexpr std::size_t k_max_recovery_checkpoints = 16;

  /// A state for an opened or new document: clean, with a fresh revision and recovery id, on the
  /// document's default layer.
  explicit DocState(doc::Document document, std::optional<std::filesystem::path> path = std::nullopt);

  base::Shared<doc::Document> doc;
  doc::Selection selection;
  History history;
  /// Where the document was opened from or last saved to.
  std::optional<std::filesystem::path> path;
  /// The file at `path` when it was opened or last saved; none when it was not read or written.
  std::optional<DiskIdentity> on_disk;
  /// The value last opened or saved.
  base::Shared<doc::Document> saved;
  std::optional<Interaction> interaction;
  /// At most k_max_recovery_checkpoints; kept by the recovery saves.
  std::vector<RecoveryCheckpoint> recovery_checkpoints;
  /// The data-merge record whose preview shows, with the value set aside while it does.
  std::optional<std::uint32_t> merge_preview;
  std::optional<base::Shared<doc::Document>> preview_base;
  std::shared_ptr<const FontScope> font_scope;
  /// The Eyedropper's last decoded image (cmd/style/color.h), freed with the state.
  std::shared_ptr<const cmd::style::SampledImage> sampled_image;
  /// The live-caption frames of a value this state held, brought up to date from it when asked
  /// (`Session::live_caption_frames`).
  std::shared_ptr<const LiveCaptions> live_captions;
  std::uint64_t revision = 0;
  std::uint64_t saved_revision = 0;
  /// The layer new objects go to.
  doc::LayerId active_layer;
  /// The recovery id; the recovery code may replace it.
  std::uint64_t uid = 0;
  /// The recovery id at creation; the interface keys the document's view by it.
  std::uint64_t view_id = 0;
  /// The canvas shows the parent spreads instead of the spreads.
  bool show_parents = false;

  /// Takes a new revision for the current value.
  void bump_revision() noexcept { revision = new_revision(); }
  /// The file name of `path` (invalid UTF-8 replaced) when it has one, else the document's title.
  [[nodiscard]] std::string title() const;
  /// True exactly when the current value is not the very value last opened or saved.
  [[nodiscard]] bool is_dirty() const noexcept { return !doc.same_object(saved); }
  /// Ends the data-merge preview: the value set aside comes back with a new revision. The selection
  /// is kept.
  void end_merge_preview();
};

}  // namespace vt::engine
