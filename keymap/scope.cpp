/*
 * Checks scope names and decides how scopes compete. `rank` answers for one key press, from what
 * the caller reports as active; `relation` answers ahead of any press, from kinds and shared pairs
 * alone. Both classify a scope as built-in first, then context, then local, so a name listed both
 * as context and as local counts as a context.
 */
#include "keymap/scope.h"

#include <algorithm>

#include "base/utf8.h"
#include "keymap/limits.h"
#include "keymap/text.h"

namespace vt::keymap {
namespace {

constexpr std::string_view k_application = "Application";

// The limit counts bytes, so 33 two-byte letters (66 bytes) fail. UTF-8 validity is settled before
// the decoding loop, which then meets only well-formed text.
bool valid_name(std::string_view name) noexcept {
  if (name.empty() || name.size() > k_scope_name_bytes) return false;
  if (!base::utf8::is_valid(name)) return false;
  if (text::white_space_at(name, 0) != 0 || text::white_space_before(name, name.size()) != 0) return false;
  for (std::size_t pos = 0; pos < name.size();) {
    const auto d = base::utf8::decode(name, pos);
    // Tests code points rather than bytes, since bytes 0x80 to 0x9F also occur inside ordinary
    // letters: U+00C0 is 0xC3 0x80.
    if (d.code_point < 0x20 || (d.code_point >= 0x7F && d.code_point <= 0x9F) || d.code_point == U':') return false;
    pos += d.length;
  }
  return true;
}

bool listed(const std::vector<Scope>& list, std::string_view name) noexcept {
  return std::any_of(list.begin(), list.end(), [&](const Scope& s) { return s.name() == name; });
}

}  // namespace

Scope::Scope() : name_(k_application) {}

std::optional<Scope> Scope::make(std::string_view name) {
  if (!valid_name(name)) return std::nullopt;
  return Scope(std::string(name));
}

Scope Scope::app() { return Scope(); }

Scopes Scopes::with_context(std::string_view name) && {
  if (!is_context(name)) contexts.push_back(Scope(std::string(name)));
  return std::move(*this);
}

bool Scopes::is_context(std::string_view name) const noexcept { return listed(contexts, name); }

// A name found nowhere in the set also comes out as Local; `knows` tells whether it is listed.
ScopeKind Scopes::kind(const Scope& scope) const noexcept {
  if (scope.name() == k_application) return ScopeKind::Application;
  if (is_context(scope.name())) return ScopeKind::Context;
  return ScopeKind::Local;
}

bool Scopes::knows(const Scope& scope) const noexcept {
  const std::string_view n = scope.name();
  if (n == k_application || listed(locals, n) || listed(contexts, n)) return true;
  return std::any_of(shared.begin(), shared.end(),
                     [&](const auto& p) { return p.first.name() == n || p.second.name() == n; });
}

// Pairs do not chain: with only (A, B) and (B, C) listed, A and C are not shared.
bool Scopes::shares(std::string_view a, std::string_view b) const noexcept {
  return std::any_of(shared.begin(), shared.end(), [&](const auto& p) {
    return (p.first.name() == a && p.second.name() == b) || (p.first.name() == b && p.second.name() == a);
  });
}

Rank Scopes::rank(const Scope& scope, const ActiveScopes& active) const noexcept {
  const std::string_view n = scope.name();
  // 1.
  if (n == k_application) return 3;
  // 2. A context is active only when reported; no later rule applies to it.
  if (is_context(n)) {
    const bool on = std::find(active.contexts.begin(), active.contexts.end(), n) != active.contexts.end();
    // `Rank(0)` gives the conditional one type; a bare 0 and `std::nullopt` have none in common.
    return on ? Rank(0) : std::nullopt;
  }
  // 3.
  if (active.focus) {
    if (n == *active.focus) return 1;
    if (shares(n, *active.focus)) return 2;
  }
  // 4.
  return background ? Rank(4) : std::nullopt;
}

ScopeRelation Scopes::relation(const Scope& a, const Scope& b) const noexcept {
  // 1.
  if (a == b) return ScopeRelation::Shared;
  const ScopeKind ka = kind(a);
  // Equal scopes are gone here, so at most one side is Application. Two contexts are Shared
  // because both rank 0 when active.
  switch (kind(b)) {
    // 2.
    case ScopeKind::Application: return ScopeRelation::Layered;
    // 3.
    case ScopeKind::Context: return ka == ScopeKind::Context ? ScopeRelation::Shared : ScopeRelation::Layered;
    // 4.
    case ScopeKind::Local:
      if (ka != ScopeKind::Local) return ScopeRelation::Layered;
      return shares(a.name(), b.name()) ? ScopeRelation::Shared : ScopeRelation::Separate;
  }
  return ScopeRelation::Separate;
}

}  // namespace vt::keymap
