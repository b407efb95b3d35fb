/*
 * Writes a session's unsaved documents into a recovery folder as pairs of files, and brings such
 * pairs back as open documents. A save runs `plan_save`, `write_plan` and `settle` in that order:
 * the first checks the folder and gathers the values, the second works from the plan alone, the
 * third compares the result with the session as it is by then. Reopening publishes a new copy
 * before it removes the old entry. Two records hold this together: the uids an `Access` owns,
 * which decide what may be replaced or removed, and each document's `recovery_checkpoints`, which
 * say where its entries are.
 */
#include "engine/recovery/copies.h"

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <system_error>

#include <fmt/format.h>

#include "base/json.h"
#include "base/log.h"
#include "base/utf8.h"
#include "engine/cmd/file/bytes.h"
#include "engine/cmd/file/open.h"
#include "engine/recovery/entries.h"
#include "engine/recovery/hooks.h"
#include "engine/session.h"

namespace vt::engine::recovery {
namespace json = base::json;

namespace {

constexpr std::string_view k_log_target = "recovery";
// Limits the random staging names tried when a name is already taken; other errors end the attempt
// at once.
constexpr int k_staging_tries = 16;

EngineError failed(const Path& path, std::string_view text) {
  return EngineError::message(fmt::format("{}: {}", path.string(), text));
}

/// The preview document of the New Document dialog never gets a copy.
bool is_preview(const Session& session, const DocState& state) {
  return session.new_document_preview && session.new_document_preview->preview_uid == state.uid;
}

// The one test for whether a document needs a copy. Checking, planning and settling all use it, so
// they agree on which entries belong in the folder.
bool gets_copy(const Session& session, const DocState& state) {
  return state.is_dirty() && !is_preview(session, state);
}

/// The value a copy holds: the committed document, not a data-merge preview shown over it.
const base::Shared<doc::Document>& committed(const DocState& state) {
  return state.preview_base ? *state.preview_base : state.doc;
}

// The uid is a separate argument because a reopened document also tracks the entry it came from,
// whose uid can differ from the document's own.
bool tracks(const DocState& state, const Path& folder, std::uint64_t uid) {
  for (const RecoveryCheckpoint& place : state.recovery_checkpoints)
    if (place.uid == uid && same_directory(place.folder, folder)) return true;
  return false;
}

std::uint64_t now_seconds() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  // A clock set before 1970 gives a negative count, and the unsigned cast would turn -5 seconds
  // into 18446744073709551611, so it becomes 0.
  if (since.count() < 0) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(since).count());
}

/// The copy and its sidecar under `uid` in the folder whose access is given.
Outcome publish_entry(Publisher publish, const Access& access, const Path& folder, std::uint64_t uid,
                      const doc::Document& value, const std::optional<Path>& path, std::string_view title,
                      bool replace, bool* document_written) {
  // The document bytes and the sidecar text are both made before anything is published, so a
  // document that cannot be serialised or a path that is refused leaves the folder as it was.
  auto data = cmd::file::bytes::save_bytes(value, std::nullopt);
  if (!data) return std::unexpected(std::move(data.error()));
  auto sidecar = sidecar_text(uid, path, title, now_seconds());
  if (!sidecar) return std::unexpected(std::move(sidecar.error()));
  const EntryFiles at = files(folder, uid);
  const std::string_view bytes(reinterpret_cast<const char*>(data->data()), data->size());
  if (auto done = publish(at.document, bytes, replace); !done) return done;
  // Ownership is recorded between the two files. If the sidecar then fails, the document file
  // already counts as this run's, so `discard` can still remove it.
  access.record(uid);
  if (document_written) *document_written = true;
  return publish(at.sidecar, *sidecar, replace);
}

}  // namespace

Result<std::string> sidecar_text(std::uint64_t uid, const std::optional<Path>& path, std::string_view title,
                                 std::uint64_t saved) {
  json::Value sidecar = json::Value::object();
  if (path) {
    const std::string text = path->string();
    // The path is refused instead of repaired, since reopening uses it as a real path and a
    // changed one would name another file. The title is only sanitized.
    if (!base::utf8::is_valid(text))
      return std::unexpected(EngineError::message(fmt::format("{}.json: `path` must be UTF-8 text", uid)));
    sidecar["path"] = text;
  } else {
    // An untitled document stores null; reopening takes a path from a string value alone, so it
    // comes back without one.
    sidecar["path"] = nullptr;
  }
  sidecar["saved"] = saved;
  sidecar["title"] = base::utf8::sanitize(title);
  std::string text = json::dump(sidecar, json::Style::compact);
  if (text.size() > k_max_sidecar_bytes)
    return std::unexpected(EngineError::message(
        fmt::format("{}.json: `title` makes the sidecar longer than {} bytes", uid, k_max_sidecar_bytes)));
  return text;
}

Outcome publish_recovery_file(const Path& target, std::string_view bytes, bool replace) {
  // 1.
  const Path parent = target.parent_path();
  // Catches a bare name such as "7.json", whose parent is empty, and a path ending in a slash,
  // which has no file name.
  if (parent.empty() || !target.has_filename())
    return std::unexpected(EngineError::message(fmt::format("{} has no parent folder", target.string())));
  if (auto valid = validate_recovery_dir(parent); !valid) return valid;
  // The staging file is created, renamed and unlinked relative to this descriptor, so those steps
  // stay in one directory even if the path comes to name another. The path itself is validated
  // again just before the rename.
  auto dir = posix::open_dir(parent);
  if (!dir) return std::unexpected(failed(target, dir.error().text));
  // 2.
  std::string staging;
  posix::Fd file;
  for (int attempt = 0;; ++attempt) {
    auto name = posix::random_name(6);
    if (!name) return std::unexpected(failed(target, name.error().text));
    staging = std::string(k_staging_prefix) + *name + std::string(k_staging_suffix);
    // Exclusive creation never opens an existing file, so two writers cannot share a staging file.
    auto made = posix::create_exclusive(dir->get(), staging, 0600);
    if (made) {
      file = std::move(*made);
      break;
    }
    // With 16 tries, `attempt` runs from 0 to 15: a taken name is retried up to attempt 14, and on
    // attempt 15 it is returned as an error.
    if (made.error().code != EEXIST || attempt + 1 == k_staging_tries)
      return std::unexpected(failed(target, made.error().text));
  }
  // Used for failures between creating the staging file and renaming it. The result of the unlink
  // is ignored so that the caller gets the error that came first.
  const auto drop = [&](EngineError e) -> Outcome {
    (void)posix::unlink_at(dir->get(), staging);
    return std::unexpected(std::move(e));
  };
  if (auto w = posix::write_all(file.get(), bytes); !w) return drop(failed(target, w.error().text));
  // The data is flushed before the rename; otherwise a crash could leave the final name pointing
  // at contents that never reached the disk.
  if (auto s = posix::sync(file.get()); !s) return drop(failed(target, s.error().text));
  // 3.
  if (auto valid = validate_recovery_dir(parent); !valid) return drop(std::move(valid.error()));
  // 4.
  if (auto moved = posix::rename_at(dir->get(), staging, dir->get(), target.filename().string(), replace); !moved)
    return drop(failed(target, moved.error().text));
  // 5.
  file = posix::Fd();
  // Makes the rename itself durable. The staging name is gone by now, so a failure is returned
  // without `drop`, and the target is already in place.
  if (auto s = posix::sync(dir->get()); !s) return std::unexpected(failed(parent, s.error().text));
  return {};
}

Result<Access> prepare_save(const Session& session, const Path& folder) {
  const auto docs = session.documents();
  // 1. A's copy would overwrite the entry B was reopened from.
  for (const auto& a : docs)
    for (const auto& b : docs)
      if (a->uid != b->uid && tracks(*b, folder, a->uid))
        return std::unexpected(EngineError::message(
            fmt::format("save or close recovered document {} before reusing its recovery folder", b->title())));
  // 2.
  auto made = secure_recovery_dir(folder);
  if (!made) return std::unexpected(std::move(made.error()));
  auto acc = access(folder, *made);
  if (!acc) return acc;
  // 3.
  for (const auto& state : docs) {
    // Documents that get no copy write nothing here, and entries this run owns may be replaced, so
    // neither needs the check below.
    if (!gets_copy(session, *state) || acc->owns(state->uid)) continue;
    const EntryFiles at = files(folder, state->uid);
    for (const Path& p : {at.document, at.sidecar}) {
      // `lstat` looks at the name itself, so even a dangling link counts as taken. Any error other
      // than ENOENT refuses too, because it does not show that the name is free.
      auto meta = posix::lstat(p);
      if (meta || meta.error().code != ENOENT)
        return std::unexpected(failed(
            p, "recovery data this run did not write is there; recover it or choose another recovery folder"));
    }
  }
  // 4.
  return acc;
}

Result<Plan> plan_save(Session& session, const Path& folder, bool track) {
  // 1.
  if (track) {
    // Runs before `prepare_save` touches the folder. Only a document that does not track this
    // folder yet would need one more place; one that does can be saved again even with a full
    // list.
    for (const auto& state : session.documents())
      if (gets_copy(session, *state) && !tracks(*state, folder, state->uid) &&
          state->recovery_checkpoints.size() >= DocState::k_max_recovery_checkpoints)
        return std::unexpected(EngineError::message(
            "too many recovery checkpoints; save or close the document before choosing another recovery folder"));
  }
  // 2.
  auto acc = prepare_save(session, folder);
  if (!acc) return std::unexpected(std::move(acc.error()));
  Plan plan{folder, std::move(*acc), {}, track};
  // 3.
  for (std::size_t i = 0; i < session.document_count(); ++i) {
    const DocState& state = *session.state(i);
    if (gets_copy(session, state)) {
      // Everything the writer needs is taken into the plan here, so `write_plan` never has to look
      // at the session.
      plan.copies.push_back(Copy{state.uid, committed(state), state.path, state.title()});
    } else if (!track) {
      // An untracked save clears just this folder's entry and leaves the document's list of places
      // alone.
      discard(folder, state.uid);
    } else if (!is_preview(session, state)) {
      // A tracked save of a clean document removes its entries from every place it remembers, this
      // folder included.
      discard_document(session, i, folder);
    }
  }
  return plan;
}

Written write_plan(const Plan& plan) {
  Written out;
  for (const Copy& copy : plan.copies) {
    bool published = false;
    // Replacing is allowed only for a uid this run owns; for any other the publisher is told not
    // to overwrite.
    auto done = publish_entry(publish_recovery_file, plan.access, plan.folder, copy.uid, *copy.value, copy.path,
                              copy.title, plan.access.owns(copy.uid), &published);
    // Looked at separately from `done`: when the document file arrives but its sidecar fails, the
    // uid is still reported, so that `settle` can track or remove the file.
    if (published) out.uids.push_back(copy.uid);
    if (!done) {
      out.error = std::move(done.error());
      break;
    }
  }
  return out;
}

void settle(Session& session, const Plan& plan, const Written& written) {
  for (const std::uint64_t uid : written.uids) {
    // Looked up by uid because positions in the session may have shifted since the plan was made.
    const std::optional<std::size_t> index = session.index_of_uid(uid);
    DocState* state = index ? session.state(*index) : nullptr;
    // Saved, closed or made the preview while the copy was written: the copy must not outlive that.
    if (!state || !gets_copy(session, *state)) {
      discard(plan.folder, uid);
      continue;
    }
    if (!plan.track || tracks(*state, plan.folder, uid)) continue;
    // The limit is tested again since the list may have grown after planning. A copy that cannot
    // be remembered is removed, as closing the document would otherwise not find it.
    if (state->recovery_checkpoints.size() >= DocState::k_max_recovery_checkpoints) {
      discard(plan.folder, uid);
      continue;
    }
    state->recovery_checkpoints.push_back(RecoveryCheckpoint{plan.folder, uid});
  }
}

namespace {

Result<std::size_t> save_now(Session& session, const Path& folder, bool track) {
  finish_background(session);
  auto plan = plan_save(session, folder, track);
  if (!plan) return std::unexpected(std::move(plan.error()));
  const Written written = write_plan(*plan);
  // Runs after a failed write as well, so the copies published before the error are tracked or
  // removed before the error is returned.
  settle(session, *plan, written);
  if (written.error) return std::unexpected(*written.error);
  return written.uids.size();
}

}  // namespace

Result<std::size_t> save_tracked(Session& session, const Path& folder) { return save_now(session, folder, true); }

Result<std::size_t> save(Session& session, const Path& folder) { return save_now(session, folder, false); }

std::vector<std::pair<std::uint64_t, json::Value>> list(const Path& folder) {
  std::vector<std::pair<std::uint64_t, json::Value>> out;
  for (const Entry& entry : document_entries(folder)) out.emplace_back(entry.uid, read_sidecar(folder / entry.sidecar()));
  return out;
}

Result<std::vector<std::size_t>> open(Session& session, const Path& folder) {
  return open_with_publisher(session, folder, publish_recovery_file);
}

// For each entry the document joins the session first, then its copy is published in the target,
// and the source entry goes last. Stopping at any point therefore leaves the old entry, the new
// one or both on disk.
Result<std::vector<std::size_t>> open_with_publisher(Session& session, const Path& source, Publisher publish) {
  finish_background(session);
  // 1.
  if (auto valid = validate_recovery_dir(source); !valid) return std::unexpected(std::move(valid.error()));
  auto from = access(source, false);
  if (!from) return std::unexpected(std::move(from.error()));
  // 2.
  const Path target = session.recovery_dir.value_or(source);
  auto made = secure_recovery_dir(target);
  if (!made) return std::unexpected(std::move(made.error()));
  auto to = access(target, *made);
  if (!to) return std::unexpected(std::move(to.error()));
  // 3.
  take_over(source);
  // 4.
  const std::vector<Entry> entries = document_entries(source);
  auto in_use = occupied_uids(source);
  if (!in_use) return std::unexpected(std::move(in_use.error()));
  // Compares directory keys, not paths, so one folder reached by two names is scanned once.
  if (to->directory_key != from->directory_key) {
    auto more = occupied_uids(target);
    if (!more) return std::unexpected(std::move(more.error()));
    in_use->insert(more->begin(), more->end());
  }
  // The set now holds the uids used in the source, in the target and by open documents;
  // `reserve_uid` receives it so the new document's uid can keep clear of them.
  for (const auto& state : session.documents()) in_use->insert(state->uid);
  // Only a recovery folder's copies are ours to move: a user's "2024.vellumtrove" elsewhere opens
  // and stays where it is.
  const bool recovery_place = from->own_run || in_recovery_root(source);
  // 5.
  std::vector<std::size_t> opened;
  for (const Entry& entry : entries) {
    // 5.1
    bool already_open = false;
    for (const auto& state : session.documents())
      for (const RecoveryCheckpoint& place : state->recovery_checkpoints)
        if (place.uid == entry.uid) {
          // The key is worked out only after the uid matches. A folder whose key cannot be had
          // counts as a different one.
          auto key = directory_key(place.folder);
          already_open = already_open || (key && *key == from->directory_key);
        }
    if (already_open) continue;
    // 5.2
    if (auto valid = validate_recovery_dir(source); !valid) return std::unexpected(std::move(valid.error()));
    // 5.3
    auto data = read_regular(source / entry.document, k_max_copy_bytes);
    // An entry that cannot be read or parsed is skipped and stays on disk, so one damaged copy
    // does not keep the others from opening.
    if (!data) continue;
    auto document = cmd::file::bytes::from_bytes(
        std::span(reinterpret_cast<const std::uint8_t*>(data->data()), data->size()));
    if (!document) continue;
    // Swapping with an empty string gives the buffer back at once, where `clear` may keep its
    // capacity; the raw bytes are not needed beside the parsed document.
    std::string().swap(*data);
    // 5.4
    const json::Value sidecar = read_sidecar(source / entry.sidecar());
    std::optional<Path> path;
    if (const auto p = sidecar.find("path"); p != sidecar.end() && p->is_string()) path = Path(p->get<std::string>());
    std::shared_ptr<const FontScope> fonts;
    if (path) fonts = cmd::file::open::load_document_fonts(*document, *path).scope;
    const bool removable = recovery_place || is_written_sidecar(sidecar);
    // 5.5
    DocState state(std::move(*document), path);
    if (auto reserved = reserve_uid(state, *in_use); !reserved) return std::unexpected(std::move(reserved.error()));
    // The source entry is tracked from the start, so a document whose new copy fails still knows
    // where its old one is.
    state.recovery_checkpoints.push_back(RecoveryCheckpoint{source, entry.uid});
    // `discard` acts only on owned uids, so without this record the removal of the source entry
    // further down would do nothing.
    if (removable) from->record(entry.uid);
    state.font_scope = std::move(fonts);
    state.saved = base::Shared<doc::Document>(doc::Document(*state.doc));
    state.bump_revision();
    // The uid and title are read after `reserve_uid` has run and before `state` is moved into the
    // session.
    const std::uint64_t uid = state.uid;
    const std::string title = state.title();
    const std::size_t index = session.add_document(std::move(state));
    opened.push_back(index);
    // 5.6
    DocState& added = *session.state(index);
    bool published = false;
    auto moved = publish_entry(publish, *to, target, uid, *added.doc, path, title, false, &published);
    if (published) added.recovery_checkpoints.push_back(RecoveryCheckpoint{target, uid});
    if (!moved) {
      base::log(base::LogLevel::warn, k_log_target,
                fmt::format("recovery entry {} kept: {}", entry.uid, moved.error().text()));
      // The document stays open and the source entry stays in place, still tracked; the loop goes
      // on with the next entry.
      continue;
    }
    if (removable) {
      discard(source, entry.uid);
      // For example, entry 7 reopened as uid 12 tracks source 7, then also target 12, and after
      // the discard target 12 alone. When the entry is not removable, both places stay listed.
      added.recovery_checkpoints = {RecoveryCheckpoint{target, uid}};
    }
  }
  // 6.
  return opened;
}

void discard(const Path& folder, std::uint64_t uid) {
  if (!validate_recovery_dir(folder)) return;
  auto acc = access(folder, false);
  // Entries of another run, or files a user put there, are not owned and stay untouched.
  if (!acc || !acc->owns(uid)) return;
  const EntryFiles at = files(folder, uid);
  std::error_code ec;
  // The `error_code` overloads report through `ec` instead of throwing, and a missing file is no
  // error, so an entry without a sidecar is handled the same way.
  std::filesystem::remove(at.document, ec);
  std::filesystem::remove(at.sidecar, ec);
  acc->forget(uid);
}

void discard_document(Session& session, std::size_t index, const std::optional<Path>& folder) {
  // 1.
  DocState* state = session.state(index);
  if (!state) return;
  finish_background(session);
  // Finishing background work may change the session, so the pointer from before it is not reused.
  state = session.state(index);
  if (!state) return;
  // 2.
  std::vector<RecoveryCheckpoint> places = std::exchange(state->recovery_checkpoints, {});
  if (folder) {
    bool listed = false;
    for (const RecoveryCheckpoint& place : places)
      listed = listed || (place.uid == state->uid && same_directory(place.folder, *folder));
    // Covers an entry written by an untracked save, which the document does not list. The check
    // above keeps a folder already listed from being added twice.
    if (!listed) places.push_back(RecoveryCheckpoint{*folder, state->uid});
  }
  // 3.
  for (const RecoveryCheckpoint& place : places) {
    // Another open document may have been reopened from this very entry; while it tracks the same
    // uid and folder, the files have to stay.
    bool shared = false;
    for (const auto& other : session.documents())
      if (other != state && tracks(*other, place.folder, place.uid)) shared = true;
    if (!shared) discard(place.folder, place.uid);
  }
}

}  // namespace vt::engine::recovery
