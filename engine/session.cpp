/*
 * Keeps the ordered list of open documents and the index of the active one, and turns typed page
 * names and numbers into page indices. Adding, switching and closing first finish the work an edit
 * left waiting, then drop what belongs to the document being left, and only then change the list
 * or the index. Changes to the list go through `touch_list` and `park`, so that a running
 * command's rollback can rebuild it. Lookups that may lead to a change go through `touch`; the
 * const ones save nothing.
 */
#include "engine/session.h"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "base/ascii.h"
#include "base/log.h"
#include "base/numeric.h"
#include "doc/white_space.h"
#include "engine/guard.h"

namespace vt::engine {
namespace {

constexpr std::string_view k_log_target = "vellumtrove_engine";

/// An unsigned decimal with at most one leading "+", digits only; none when empty, malformed or
/// beyond 64 bits.
std::optional<std::uint64_t> read_count(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // `from_chars` stops at the first non-digit without an error, so "12a" is caught only by the end
  // check. It takes no sign for an unsigned type, which rejects "-5".
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return n;
}

// Turns a count from 1 into an index from 0. The range is checked before subtracting, so 0 cannot
// wrap round: with 5 pages, 5 gives index 4, while 0 and 6 give none.
std::optional<std::size_t> page_of_count(std::optional<std::uint64_t> n, std::size_t page_count) {
  if (!n || *n < 1 || *n > page_count) return std::nullopt;
  return static_cast<std::size_t>(*n - 1);
}

}  // namespace

Session::Session(const Registry& registry, Seams seams) : registry_(&registry), seams_(complete(std::move(seams))) {
  guard::install_panic_hook();
  // `cache` and `tool` are declared before `seams_`, so an initialiser list would build them
  // before the seams they come from exist.
  cache = seams_.new_cache();
  tool = seams_.create_tool("selection");
}

Session::~Session() = default;

DocState* Session::state(std::size_t index) {
  return index < documents_.size() ? touch(documents_[index].get()) : nullptr;
}
const DocState* Session::state(std::size_t index) const noexcept {
  return index < documents_.size() ? documents_[index].get() : nullptr;
}

// Closing a document shifts the indices after it, so a caller that ran a command finds its
// document again by this id.
std::optional<std::size_t> Session::index_of_uid(std::uint64_t uid) const noexcept {
  for (std::size_t k = 0; k < documents_.size(); ++k)
    if (documents_[k]->uid == uid) return k;
  return std::nullopt;
}

DocState* Session::active() { return active_ ? state(*active_) : nullptr; }
const DocState* Session::active() const noexcept { return active_ ? state(*active_) : nullptr; }

std::expected<DocState*, EngineError> Session::doc() {
  if (DocState* s = active()) return s;
  return std::unexpected(EngineError::no_active_document());
}
std::expected<const DocState*, EngineError> Session::doc() const noexcept {
  if (const DocState* s = active()) return s;
  return std::unexpected(EngineError::no_active_document());
}

void Session::end_composition_or_warn() {
  if (auto r = seams_.end_composition(*this); !r)
    base::log(base::LogLevel::warn, k_log_target, fmt::format("ending the IME composition: {}", r.error().text()));
}

void Session::end_active_merge_preview() {
  // Asked first, so that a document showing none is not handed out for change.
  const DocState* seen = std::as_const(*this).active();
  if (seen && (seen->merge_preview || seen->preview_base)) active()->end_merge_preview();
}

std::size_t Session::add_document(DocState state) {
  finish_pending();
  end_composition_or_warn();
  reset_find_scope();
  end_active_merge_preview();
  // Allocated before the list is touched, so a failure here leaves the list and the active index
  // as they were.
  auto added = std::make_unique<DocState>(std::move(state));
  touch_list();
  documents_.push_back(std::move(added));
  active_ = documents_.size() - 1;
  return *active_;
}

void Session::set_active(std::size_t index) {
  finish_pending();
  // The const `active` is asked so that a mere comparison does not save the state for rollback.
  if (index >= documents_.size() || (std::as_const(*this).active() && *active_ == index)) return;
  end_composition_or_warn();
  reset_find_scope();
  end_active_merge_preview();
  active_ = index;
}

void Session::close_document(std::size_t index) {
  finish_pending();
  if (active_ == index) end_active_merge_preview();
  // Must come before the erase, after which the index would name another document.
  seams_.discard_recovery(*this, index, recovery_dir);
  if (index >= documents_.size()) return;
  reset_find_scope();
  touch_list();
  // Moves the state out of its slot first; erasing a filled slot would destroy a state the
  // rollback may need.
  park(documents_[index]);
  documents_.erase(documents_.begin() + static_cast<std::ptrdiff_t>(index));
  if (!documents_.empty()) {
    // Closing index 2 of three leaves two, so index 1 becomes active; closing index 0 keeps 0, now
    // the former second document.
    active_ = std::min(index, documents_.size() - 1);
  } else {
    active_.reset();
    cache = seams_.new_cache();
  }
}

void Session::restore_documents(std::vector<std::unique_ptr<DocState>> documents,
                                std::optional<std::size_t> active) {
  touch_list();
  if (rollback_) {
    // Room for all is made first, so `parked_` need not grow once states have begun to leave their
    // slots.
    parked_.reserve(parked_.size() + documents_.size());
    for (auto& d : documents_) park(d);
  }
  // Outside a command the old states now sit in the parameter and go with it. The index is stored
  // unchecked, as `active` copes with one past the end.
  documents_.swap(documents);
  active_ = active;
}

std::vector<std::unique_ptr<DocState>> Session::take_documents() {
  std::vector<std::unique_ptr<DocState>> out;
  if (rollback_) {
    // The caller may drop or replace what it takes, and the rollback needs the states themselves.
    touch_list();
    out.reserve(documents_.size());
    // All copies are made before the first state is parked, so a copy that fails leaves the list
    // whole.
    for (const auto& d : documents_) out.push_back(std::make_unique<DocState>(*d));
    parked_.reserve(parked_.size() + documents_.size());
    for (auto& d : documents_) park(d);
    documents_.clear();
  } else {
    out.swap(documents_);
  }
  active_.reset();
  return out;
}

std::string Session::next_untitled_title() const {
  // Stays at the largest 32-bit number instead of wrapping to 0; a count of 0 gives "Untitled-1".
  return fmt::format("Untitled-{}", base::checked_add<std::uint32_t>(untitled_count, 1).value_or(UINT32_MAX));
}

std::string Session::page_label(std::size_t index) const {
  const DocState* s = active();
  if (s && !prefs.absolute_page_numbers) return s->doc->page_name(index);
  return fmt::format("{}", static_cast<std::uint64_t>(index) + 1);
}

// With pages named "i", "ii" and "1", typing "1" gives index 2 by name, while "+1" gives index 0.
// Where several pages share a name, the first is taken.
std::optional<std::size_t> Session::resolve_page(std::string_view input) const {
  // 1. Only the active document's pages can be meant.
  const DocState* s = active();
  if (!s) return std::nullopt;
  const doc::Document& d = *s->doc;
  const std::size_t pages = d.page_count();
  // 2.
  const std::string_view text = doc::trim_white_space(input);
  // 3. "+n" always counts pages from 1.
  if (text.starts_with('+')) return page_of_count(read_count(text.substr(1)), pages);
  // 4. A name wins over a number.
  if (pages > 0 && !prefs.absolute_page_numbers)
    for (std::size_t k = 0; k < pages; ++k)
      if (base::ascii_iequal(d.page_name(k), text)) return k;
  // 5.
  return page_of_count(read_count(text), pages);
}

std::vector<CommandInfo> Session::commands() const {
  std::vector<CommandInfo> out;
  out.reserve(registry_->specs().size());
  for (const CommandSpec& spec : registry_->specs()) out.push_back(spec.info(*this));
  return out;
}

}  // namespace vt::engine
