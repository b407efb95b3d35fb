#pragma once
// The engine: the one object through which the interface, tools, scripts and the control channel
// reach documents. It lives on the interface thread; nothing here is shared between threads except
// the document values, which are immutable.
//
// Documents are held as `std::unique_ptr<DocState>` in the order they were added. Commands run other
// commands, which may open and close documents: hold no `DocState&` across a command; fetch the
// state again by index or by `uid`.
//
// A fault in a command puts back what the command changed. A state is saved for that only when it
// is handed out for change (the non-const `state`, `active` and `doc`) and the list before it is
// added to, closed from or replaced; read through `documents()` and the const forms when nothing
// is to change.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "base/shared.h"
#include "doc/document.h"
#include "doc/ids.h"
#include "doc/story.h"
#include "engine/cmd/flex/flex.h"
#include "engine/command.h"
#include "engine/doc_state.h"
#include "engine/engine_error.h"
#include "engine/json_value.h"
#include "engine/prefs.h"
#include "engine/script.h"
#include "engine/seams.h"
#include "engine/tool.h"
#include "engine/tool_context.h"
#include "engine/tooling.h"
#include "geom/point.h"

namespace vt::engine {
namespace cmd::links {
struct Caches;  // the link family's file hashes and verdicts (cmd/links/verdicts.h)
}

/// What the engine asks of the interface; the interface takes the whole queue after each call.
namespace ui_request {
struct OpenDialog {
  std::string name;
  JsonValue params;
  friend bool operator==(const OpenDialog&, const OpenDialog&) = default;
};
struct View {
  JsonValue params;
  friend bool operator==(const View&, const View&) = default;
};
/// Pick a file, then run the named action with these parameters.
struct PickFile {
  std::string action;
  JsonValue params;
  friend bool operator==(const PickFile&, const PickFile&) = default;
};
}  // namespace ui_request
using UiRequest = std::variant<ui_request::OpenDialog, ui_request::View, ui_request::PickFile>;

/// The transforms "transform.again" repeats, the items they were applied to, and whether the last
/// entry was recorded during an interaction.
struct TransformAgain {
  std::vector<CommandCall> commands;
  std::vector<doc::ItemId> items;
  bool during_interaction = false;
};

/// The internal clipboard's copied text, as a story and as plain text.
struct ClipboardText {
  base::Shared<doc::Story> story;
  std::string text;
  /// The view id of the document it was copied from, and that document's definitions, which a
  /// paste into another document brings what the fragment names of.
  std::uint64_t source = 0;
  std::optional<base::Shared<doc::Styles>> styles{};
  std::optional<base::Shared<doc::SwatchList>> swatches{};
};

/// A data-merge source as last read: its file's fingerprint and its fields (name, kind) as JSON.
struct MergeSource {
  std::shared_ptr<const Fingerprint> fingerprint;
  std::string text;
};

/// The New Document dialog's live preview: its document's recovery id, and the recovery id of the
/// document that was active before it.
struct NewDocumentPreview {
  std::uint64_t preview_uid = 0;
  std::optional<std::uint64_t> previous_uid;
};

/// The active document as a command found it: its value, recovery id and a copy of its selection.
struct BeforeCommand {
  base::Shared<doc::Document> doc;
  std::uint64_t uid = 0;
  doc::Selection selection;
};

/// The outcome of an engine step that answers nothing but success.
using Outcome = std::expected<void, EngineError>;
/// An input-method operation's outcome: how the text changed, when that can be described.
using ImeResult = std::expected<std::optional<ImeMutation>, EngineError>;

class Session {
 public:
  /// An empty session: default preferences, a new composition cache, the tool "selection", no
  /// documents. Reads its commands from `registry`, which must outlive it (the program passes
  /// `command_registry()` and `program_seams()` of engine/families.h). Installs the process's fault
  /// hook the first time a session is made.
  explicit Session(const Registry& registry = core_registry(), Seams seams = default_seams());
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // [SECTION] Documents
  /// The open documents in order, read-only (each a `const DocState*`).
  [[nodiscard]] auto documents() const noexcept {
    return std::views::transform(documents_, [](const std::unique_ptr<DocState>& d) -> const DocState* { return d.get(); });
  }
  [[nodiscard]] std::size_t document_count() const noexcept { return documents_.size(); }
  /// The state at `index`, or null past the end.
  [[nodiscard]] DocState* state(std::size_t index);
  [[nodiscard]] const DocState* state(std::size_t index) const noexcept;
  /// The index of the state with this recovery id.
  [[nodiscard]] std::optional<std::size_t> index_of_uid(std::uint64_t uid) const noexcept;
  /// The active index as set, which may lie past the end (then no document is active).
  [[nodiscard]] std::optional<std::size_t> active_index() const noexcept { return active_; }
  /// The active state, or null when no index is set or it lies past the end.
  [[nodiscard]] DocState* active();
  [[nodiscard]] const DocState* active() const noexcept;
  /// The active state, or "no active document": the form commands use to demand one.
  [[nodiscard]] std::expected<DocState*, EngineError> doc();
  [[nodiscard]] std::expected<const DocState*, EngineError> doc() const noexcept;

  /// Appends the state and makes it active; returns its index. Ends the tool's composition (a
  /// failure is logged and ignored), drops the find context and ends the data-merge preview of the
  /// document active before.
  std::size_t add_document(DocState state);
  /// Makes the document at `index` active; nothing when out of range or already active.
  void set_active(std::size_t index);
  /// Closes the document at `index`; the recovery discard runs for any index. The document that moves
  /// into the closed one's place (or the new last one) becomes active, whichever was active before.
  void close_document(std::size_t index);

  /// Puts a whole document list in place of the present one. Never fails after `take_documents`.
  void restore_documents(std::vector<std::unique_ptr<DocState>> documents, std::optional<std::size_t> active);
  /// Takes the document list out, leaving the session without documents. While a command runs the
  /// states stay with its rollback and the list handed out holds copies of them.
  [[nodiscard]] std::vector<std::unique_ptr<DocState>> take_documents();

  /// "Untitled-" and the untitled count plus one; does not advance the count.
  [[nodiscard]] std::string next_untitled_title() const;
  /// How the page at `index` is named to the user: its section name in the active document, or
  /// index + 1 with absolute numbering on or no document.
  [[nodiscard]] std::string page_label(std::size_t index) const;
  /// The page of the active document a typed name or number designates: "+n" is the n-th page;
  /// otherwise a page name (ASCII case folded) wins over a number. None when nothing matches.
  [[nodiscard]] std::optional<std::size_t> resolve_page(std::string_view text) const;
  /// Drops the find context.
  void reset_find_scope() noexcept { find.reset(); }

  // [SECTION] Running commands (execute.cpp)
  /// The single door a command runs through: ends the tool's input-method composition first for a
  /// command that acts (never for "file.recovery.save"), then `guarded`.
  CmdResult execute(std::string_view id, const base::json::Value& params);
  /// `execute` with the answer written to `answer` (a text writer, for one) instead of returned, and
  /// the result null: a command with a writer (`CommandSpec::write`) writes it there as it makes
  /// it, so a large answer is never built as a tree; any other command's tree is written once it
  /// ran. The text is that of the tree `execute` answers. After a failure `answer` may hold part of
  /// an answer (a fault part-way), to be discarded.
  CmdResult execute_to(std::string_view id, const base::json::Value& params, base::json::Out& answer);
  /// `execute_unguarded` with fault containment: a fault puts back every document as it was, writes
  /// the crash-recovery copies, logs and answers `internal`.
  CmdResult guarded(std::string_view id, const base::json::Value& params, base::json::Out* answer = nullptr);
  /// Lookup, availability, the command's function and the work around it; with `answer`, as
  /// `execute_to`.
  CmdResult execute_unguarded(std::string_view id, const base::json::Value& params,
                              base::json::Out* answer = nullptr);
  /// Pushes the undo step of a whole command, when it installed a change in the document it started
  /// on, was not nested, runs outside an interaction and edits.
  void record_undo_step(const CommandSpec& spec, const std::optional<BeforeCommand>& before, bool nested);
  /// Adds or removes pages so that the active document's primary story fits.
  void smart_reflow();
  /// Whether the work after a top-level edit (the smart text reflow, live captions, auto-size, the
  /// guide selection check and the undo step) may wait for `finish_pending`, which every entry here
  /// runs before anything else. The interface turns it on and finishes when idle, so a keystroke is
  /// shown before a reflow check that composes the whole story; the result is the same either way.
  bool defer_after_edit = false;
  /// Runs the work an edit left waiting, as it would have run at the end of the edit; nothing when
  /// none waits. A fault in it puts the documents back as the edit left them.
  void finish_pending();
  [[nodiscard]] bool has_pending() const noexcept { return pending_.has_value(); }

  /// Applies one change to the active document: `op` works on a copy of the document and of the
  /// selection; on success the copy is brought up to date (merge placeholders, flex containers,
  /// endnote story) and installed with a new revision, and the find context is dropped. On failure
  /// nothing changes.
  template <class Op>
  auto edit(Op&& op) -> std::invoke_result_t<Op&, doc::Document&, doc::Selection&> {
    using Result = std::invoke_result_t<Op&, doc::Document&, doc::Selection&>;
    const DocState* state = std::as_const(*this).active();
    if (!state) return Result(std::unexpect, EngineError::no_active_document());
    const std::uint64_t uid = state->uid;
    doc::Document copy = *state->doc;
    doc::Selection selection = state->selection;
    Result result = op(copy, selection);
    if (result && !install_edit(uid, std::move(copy), std::move(selection)))
      return Result(std::unexpect, EngineError::no_active_document());
    return result;
  }

  // [SECTION] Tool bridge (tooling.cpp)
  // Tools are asked only while a document is active: without one, event entries run no actions and
  // succeed, and queries give their empty values. The actions a tool returns may replace the tool or
  // the document list, so nothing here holds a `Tool&` or a `DocState&` across `run_actions`.
  // The gesture tool is the borrowed selection tool while there is one, else the current tool.

  /// The context of one tool call on the active document; none without one. The zoom is at least
  /// `k_min_tool_zoom`, which not-a-number becomes too.
  [[nodiscard]] std::optional<ToolContext> tool_context(const ViewInfo& view) const;
  /// `op(context)` on the active document's context; none without a document.
  template <class Op>
  auto with_ctx(const ViewInfo& view, Op&& op) const -> std::optional<std::invoke_result_t<Op&, const ToolContext&>> {
    const std::optional<ToolContext> context = tool_context(view);
    if (!context) return std::nullopt;
    return op(*context);
  }
  /// A canvas pointer event: a press or double click ends the composition first (a failure is
  /// returned) and, with Command held over a tool that is not busy, borrows a selection tool; a
  /// release gives back a borrowed tool that is no longer busy.
  Outcome pointer(const PointerEvent& event, const ViewInfo& view);
  /// The event handed to a tool the caller owns, and its actions run.
  Outcome pointer_with_tool(Tool& own_tool, const PointerEvent& event, const ViewInfo& view);
  /// True when the gesture tool answered with actions, or at once while the current tool composes.
  std::expected<bool, EngineError> tool_key(ToolKey key, Mods mods, const ViewInfo& view);
  /// Switches tools; nothing for the current tool's own id. Leaving for any tool but "type" turns a
  /// text selection into its frame.
  void set_tool(std::string_view id);
  /// Carries the actions out in order; the first failure stops the run and is returned.
  Outcome run_actions(Actions actions);
  Outcome begin_interaction(std::string_view label);
  /// Runs the command on the interaction's starting document, selection and revision.
  Outcome preview(std::string_view id, const base::json::Value& params);
  /// One undo step when the document changed, and the last preview logged.
  Outcome commit_interaction();
  /// Back to the starting document, selection and revision.
  void cancel_interaction();
  /// Before an edit that does not belong to the interaction open on the active document: commits
  /// it, so that the edit is a step of its own and the next preview or a cancel cannot discard it.
  /// Belonging: the command a preview runs, and the commands the tool actions of the gesture that
  /// opened it run. Nothing without an interaction.
  void commit_for_outside_edit();
  /// The same for the open document with this recovery id; only the active one's cancel touches
  /// the "transform.again" record.
  void cancel_interaction_of(std::uint64_t uid);
  [[nodiscard]] Cursor cursor(geom::Point at, Mods mods, const ViewInfo& view);
  [[nodiscard]] std::vector<Overlay> overlays(const ViewInfo& view);
  /// Null (the empty layout) without a document.
  [[nodiscard]] std::shared_ptr<const CanvasLayout> layout() const;
  /// Only while the current tool is "selection".
  [[nodiscard]] std::vector<geom::Point> content_grabbers(std::optional<geom::Point> at, const ViewInfo& view) const;
  [[nodiscard]] bool wants_text();
  [[nodiscard]] std::string_view tool_id() const { return tool->id(); }
  [[nodiscard]] bool tool_busy() const { return tool->busy(); }
  [[nodiscard]] bool tool_composing() const { return tool->composing(); }
  [[nodiscard]] std::optional<CaretLine> tool_ime_caret(const ViewInfo& view);
  [[nodiscard]] Tool& gesture_tool() noexcept { return borrowed_tool ? *borrowed_tool : *tool; }
  /// The selection tool Command borrows over the current tool; none over "hand", "zoom",
  /// "placeGun" and the selection tools themselves.
  [[nodiscard]] std::optional<std::string_view> borrowed_selection_tool() const;

  // [SECTION] Input method (tooling_ime.cpp): always the current tool, never a borrowed one.
  /// The marked text changed. A failed update leaves no half-shown composition: a tool still
  /// composing is given empty marked text.
  Outcome tool_preedit(std::string_view text, PreeditRange range, const ViewInfo& view);
  /// Ends the current tool's composition, if any; without a document the tool is made afresh.
  Outcome end_composition();
  /// Clears the marked text without typing it.
  Outcome end_preedit_without_typing();
  ImeResult ime_commit(std::string_view text, const ViewInfo& view);
  /// Commits text over the surroundings it replaces, as one command and one undo step.
  ImeResult ime_commit_after_delete(std::string_view text, const ViewInfo& view, std::uint64_t before,
                                    std::uint64_t after, bool bytes);
  ImeResult ime_delete_surrounding(std::uint64_t before, std::uint64_t after, bool bytes);
  /// While the tool composes, the text as it was before the composition. Its `text` is the part
  /// within `reach` bytes of the selection, or of the focus when the selection is longer than
  /// `reach`, widened to character boundaries: the whole text unless a reach is given.
  [[nodiscard]] std::optional<ImeTextContext> ime_text_context(
      std::uint64_t reach = std::numeric_limits<std::uint64_t>::max()) const;
  /// Fails with "the IME text selection is not on character boundaries".
  [[nodiscard]] std::expected<bool, EngineError> ime_deletion_changes_text(std::uint64_t before, std::uint64_t after,
                                                                           bool bytes) const;
  /// The change from `before` to the text context now; none when they name different texts.
  [[nodiscard]] std::optional<ImeMutation> ime_mutation_from_states(const ImeTextContext& before, doc::ByteRange front,
                                                                    doc::ByteRange behind, std::string inserted) const;
  [[nodiscard]] std::optional<ImeMutation> ime_mutation_from_command(const ImeTextContext& before,
                                                                     const base::json::Value& result,
                                                                     std::string inserted) const;

  // [SECTION] Live captions and lists
  /// The active document's live-caption frames (items carrying a live caption, group members
  /// included, document spreads only), by ascending id; empty without a document. Kept with the
  /// document state and brought up to date from the value it was last asked for, so the cost is
  /// that of what changed since: nothing at all when the spreads are the very ones (typing).
  [[nodiscard]] std::span<const doc::ItemId> live_caption_frames();
  /// Whether every paragraph the formatting targets cover already resolves to `list`; false with
  /// no active document or no targets. The list buttons and their menu check marks read it
  /// (cmd/lists/lists.cpp).
  [[nodiscard]] bool selection_has_list(doc::ListType list) const;

  // [SECTION] Command scripts (cmd/scripts.cpp)
  /// `script::run` with `execute` as the command function: each step is one ordinary command call.
  std::expected<script::Results, script::Failure> run_script(std::span<const script::Step> steps);

  // [SECTION] Collaborators
  [[nodiscard]] const Registry& registry() const noexcept { return *registry_; }
  /// Every registered command with its availability now, in registry order.
  [[nodiscard]] std::vector<CommandInfo> commands() const;
  [[nodiscard]] Seams& seams() noexcept { return seams_; }
  [[nodiscard]] const Seams& seams() const noexcept { return seams_; }

  // [SECTION] Session state the command families keep
  Prefs prefs;
  std::shared_ptr<CompositionCache> cache;
  std::unique_ptr<Tool> tool;
  /// "selection" or "directSelection", whichever was chosen last.
  std::string_view last_selection_tool = "selection";
  /// The selection tool borrowed while Command is held.
  std::unique_ptr<Tool> borrowed_tool;
  std::shared_ptr<PlaceLoad> place_load;
  /// Every acting command run, in order.
  std::vector<CommandCall> command_log;
  std::shared_ptr<FindContext> find;
  std::optional<base::Shared<doc::Document>> clipboard_document;
  /// Where the spread the clipboard's objects came from has its spine, or its left edge; 0 when
  /// none was found.
  double clipboard_origin = 0.0;
  /// The view id of the document the clipboard's objects came from.
  std::uint64_t clipboard_source = 0;
  std::optional<std::filesystem::path> recovery_dir;
  std::optional<ClipboardText> clipboard_text;
  std::vector<UiRequest> ui_requests;
  TransformAgain transform_again;
  std::shared_ptr<TypingFormat> typing_format;
  /// The last caret placement landed strictly inside the selected text, so the press may become a
  /// drag of that text (text commands).
  bool press_in_selection = false;
  /// The text unit the last word or unit selection selected, which a drag then grows by (text
  /// commands).
  std::optional<doc::TextSel> unit_anchor;
  std::shared_ptr<Library> library;
  std::shared_ptr<Book> book;
  /// The content conveyor's collected items.
  std::vector<std::pair<std::string, std::string>> conveyor;
  std::map<std::string, MergeSource, std::less<>> merge_sources;
  /// The link family's text-file hashes and file verdicts, made on first use and kept for the
  /// session's life; its verifying worker ends with it.
  std::shared_ptr<cmd::links::Caches> link_caches;
  std::optional<NewDocumentPreview> new_document_preview;
  /// How many untitled documents have been numbered.
  std::uint32_t untitled_count = 0;
  /// A command that edits is running.
  bool in_edit = false;

 private:
  /// `execute` and `execute_to`: the composition ended first, then `guarded`.
  CmdResult enter(std::string_view id, const base::json::Value& params, base::json::Out* answer);
  /// `DocState::end_merge_preview` on the active document, when it shows one.
  void end_active_merge_preview();
  /// Ends the tool's composition, logging a failure as a warning.
  void end_composition_or_warn();
  /// The tools seam's tool for the id, or the catalogue's when the seam gives none.
  [[nodiscard]] std::unique_ptr<Tool> make_tool(std::string_view id) const;
  /// A fresh object of the current tool's id, which drops whatever it was composing.
  void remake_tool();
  /// `ime_text_context` with the text within `reach`; no text without one.
  [[nodiscard]] std::optional<ImeTextContext> text_context(std::optional<std::uint64_t> reach) const;
  /// Runs "text.deleteSurrounding" for an input-method request made in `before`.
  ImeResult delete_surrounding(const ImeTextContext& before, const base::json::Value& params, std::string inserted);
  /// The end of `edit`: false when the document it began on is no longer open.
  bool install_edit(std::uint64_t uid, doc::Document copy, doc::Selection selection);
  /// Keeps the find context only while it stays current for the active document.
  void check_find_context();
  /// The work after a command that succeeded, before its undo step.
  void after_success(const CommandSpec& spec, std::string_view id, const base::json::Value& params,
                     const std::optional<BeforeCommand>& before);
  /// `after_success`, the guide selection check and the undo step of a command that ran.
  void after_command(const CommandSpec& spec, std::string_view id, const base::json::Value& params,
                     const std::optional<BeforeCommand>& before, bool nested, bool succeeded);
  /// `body` with fault containment, as `guarded` runs a command named `id`.
  template <class Body>
  CmdResult contained(std::string_view id, Body&& body);

  // [SECTION] Rollback (rollback.cpp)
  /// What a running command's rollback starts from: the journal's lengths when it began, and what
  /// it saves whole.
  struct Rollback {
    std::size_t saved = 0;
    std::size_t lists = 0;
    std::size_t parked = 0;
    std::optional<std::size_t> active;
    std::size_t log_length = 0;
    bool in_edit = false;
    Rollback* outer = nullptr;
  };
  /// A state's value before the innermost running command first changed it.
  struct SavedState {
    DocState* live = nullptr;
    std::unique_ptr<DocState> copy;
  };
  /// The list's order before a running command first changed it, with room to rebuild it.
  struct SavedList {
    std::vector<DocState*> order;
    std::vector<std::unique_ptr<DocState>> rebuilt;
  };
  /// Saves `state` for the innermost running command before its first change there; null stays
  /// null. Nothing outside a command or for a state the command added.
  DocState* touch(DocState* state);
  /// Saves the list's order before its first change in the innermost running command.
  void touch_list();
  /// Takes a state leaving the list from its slot: kept until no running command can need it
  /// back, or let go outside a command. The slot is left as it was when this fails.
  void park(std::unique_ptr<DocState>& slot);
  void begin_rollback(Rollback& frame) noexcept;
  /// Ends the innermost command's frame; the journal is emptied when it was the outermost.
  void end_rollback(Rollback& frame) noexcept;
  /// Puts the documents and the active index back as they were when `frame` began and ends it.
  /// Moves and swaps only: it must not fail while memory is short.
  void roll_back(Rollback& frame) noexcept;

  /// A top-level edit whose after-command work waits (`defer_after_edit`): what that work reads.
  struct PendingEdit {
    const CommandSpec* spec = nullptr;
    std::string id;
    JsonValue params;
    std::optional<BeforeCommand> before;
    /// The active document as the edit left it.
    std::uint64_t uid = 0;
    base::Shared<doc::Document> left;
  };
  std::optional<PendingEdit> pending_;

  const Registry* registry_;
  Seams seams_;
  std::vector<std::unique_ptr<DocState>> documents_;
  std::optional<std::size_t> active_;
  /// The innermost running command's rollback frame; the journal below holds what every running
  /// command saved, oldest first, and keeps its room between commands.
  Rollback* rollback_ = nullptr;
  std::vector<SavedState> saved_;
  std::vector<SavedList> lists_;
  std::vector<std::unique_ptr<DocState>> parked_;
  /// Set while `end_composition` runs the tool's actions, so a command among them does not end
  /// the composition again.
  bool ending_composition_ = false;
  /// How deep `preview` and `run_actions` are running: what they run belongs to the interaction.
  unsigned previewing_ = 0;
  unsigned running_actions_ = 0;
};

}  // namespace vt::engine
