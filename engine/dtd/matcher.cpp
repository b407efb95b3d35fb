// The content-model matcher. The set of name leaves last matched is the state of the particle's
// position automaton; the leaves that may come next are found by two walks over the tree per child
// (which subtrees have just ended, bottom up; which may start now, top down), so no transition table
// is built: memory stays linear in the particle, time in children × nodes.

#include <algorithm>

#include "base/fault.h"
#include "engine/dtd/dtd_internal.h"

namespace vt::engine::dtd {

Matcher::Matcher(const Cp& particle) {
  add(particle);
  for (std::size_t i = 0; i < names_.size(); ++i) name_ids_.emplace(names_[i], static_cast<std::int32_t>(i));
}

std::uint32_t Matcher::add(const Cp& particle) {
  // The particle's depth is bounded by the reader's group limit, so this recursion is too.
  std::vector<std::uint32_t> kids;
  kids.reserve(particle.members.size());
  for (const Cp& member : particle.members) kids.push_back(add(member));
  Node node{particle.kind,
            particle.occurrence,
            false,
            static_cast<std::uint32_t>(kids_.size()),
            static_cast<std::uint32_t>(kids.size()),
            -1};
  kids_.insert(kids_.end(), kids.begin(), kids.end());
  switch (particle.kind) {
    case Cp::Kind::name: {
      const auto found = std::find(names_.begin(), names_.end(), particle.name);
      node.name_id = static_cast<std::int32_t>(found - names_.begin());
      if (found == names_.end()) names_.push_back(particle.name);
      break;
    }
    case Cp::Kind::sequence:
      node.nullable =
          std::all_of(kids.begin(), kids.end(), [&](std::uint32_t k) { return nodes_[k].nullable; });
      break;
    case Cp::Kind::choice:
      node.nullable =
          std::any_of(kids.begin(), kids.end(), [&](std::uint32_t k) { return nodes_[k].nullable; });
      break;
    case Cp::Kind::repeat:
      VT_CHECK(kids.size() == 1, "a repeat holds one particle");
      node.nullable = particle.occurrence != '+' || nodes_[kids[0]].nullable;
      break;
  }
  nodes_.push_back(node);
  return static_cast<std::uint32_t>(nodes_.size() - 1);
}

bool Matcher::matches(const std::vector<std::string_view>& names, std::uint64_t* visited) const {
  const std::size_t n = nodes_.size();
  // on: the leaves matched by the last child; ended: subtrees that may have just finished;
  // start: subtrees that may begin with the next child.
  std::vector<char> on(n, 0), ended(n, 0), start(n, 0);
  std::uint64_t visits = 0;
  auto compute_ended = [&] {
    for (std::size_t i = 0; i < n; ++i) {
      const Node& node = nodes_[i];
      const std::uint32_t* kid = kids_.data() + node.first_kid;
      char e = 0;
      switch (node.kind) {
        case Cp::Kind::name:
          e = on[i];
          break;
        case Cp::Kind::sequence:
          // Ended when some member ended and every member after it may be skipped.
          for (std::uint32_t k = node.kid_count; k-- > 0;) {
            if (ended[kid[k]]) {
              e = 1;
              break;
            }
            if (!nodes_[kid[k]].nullable) break;
          }
          break;
        case Cp::Kind::choice:
          for (std::uint32_t k = 0; k < node.kid_count && !e; ++k) e = ended[kid[k]];
          break;
        case Cp::Kind::repeat:
          e = ended[kid[0]];
          break;
      }
      ended[i] = e;
    }
    visits += n;
  };
  bool any_on = false;
  for (std::size_t child = 0; child < names.size(); ++child) {
    if (child > 0 && !any_on) break;
    compute_ended();
    // Parents before children: the reverse of the post-order.
    start[n - 1] = child == 0;
    for (std::size_t i = n; i-- > 0;) {
      const Node& node = nodes_[i];
      const std::uint32_t* kid = kids_.data() + node.first_kid;
      switch (node.kind) {
        case Cp::Kind::name:
          break;
        case Cp::Kind::sequence: {
          char s = start[i];
          for (std::uint32_t k = 0; k < node.kid_count; ++k) {
            start[kid[k]] = s;
            s = ended[kid[k]] || (nodes_[kid[k]].nullable && s);
          }
          break;
        }
        case Cp::Kind::choice:
          for (std::uint32_t k = 0; k < node.kid_count; ++k) start[kid[k]] = start[i];
          break;
        case Cp::Kind::repeat:
          start[kid[0]] = start[i] || (node.occurrence != '?' && ended[kid[0]]);
          break;
      }
    }
    visits += n;
    const auto id = name_ids_.find(names[child]);
    const std::int32_t wanted = id == name_ids_.end() ? -2 : id->second;
    any_on = false;
    for (std::size_t i = 0; i < n; ++i) {
      on[i] = nodes_[i].kind == Cp::Kind::name && start[i] && nodes_[i].name_id == wanted;
      any_on = any_on || on[i];
    }
  }
  bool result;
  if (names.empty()) {
    result = nodes_.back().nullable;
  } else if (!any_on) {
    result = false;
  } else {
    compute_ended();
    result = ended[n - 1];
  }
  if (visited) *visited += visits;
  return result;
}

}  // namespace vt::engine::dtd
