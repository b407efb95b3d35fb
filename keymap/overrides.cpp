#include "keymap/overrides.h"

#include <algorithm>
#include <utility>

#include "base/json.h"
#include "keymap/limits.h"
#include "keymap/text.h"

namespace vt::keymap {

using base::json::Value;

// [SECTION] Entries and problems

namespace {

bool texts_fit(const Overrides::Texts& texts) noexcept {
  return texts.size() <= k_max_bindings &&
         std::ranges::all_of(texts, [](const std::string& t) { return t.size() <= k_binding_text_bytes; });
}

}  // namespace

const base::Shared<Overrides::Data>& Overrides::empty_data() {
  static const base::Shared<Overrides::Data> empty;
  return empty;
}

Overrides::Overrides() : data_(empty_data()) {}

template <class Key>
bool Overrides::store(Key&& key, Texts&& texts) {
  if (key.size() > k_binding_key_bytes || !texts_fit(texts)) return false;
  const bool held = data_->entries.contains(key);
  if (!held && data_->entries.size() >= k_max_commands) return false;
  Entries& entries = data_.make_mut().entries;
  if (held) entries.find(key)->second = std::move(texts);
  else entries.emplace(std::string(std::forward<Key>(key)), std::move(texts));
  return true;
}

bool Overrides::insert(std::string_view key, Texts texts) { return store(key, std::move(texts)); }
bool Overrides::insert(std::string&& key, Texts texts) { return store(std::move(key), std::move(texts)); }

const Overrides::Texts* Overrides::get(std::string_view key) const {
  const auto it = data_->entries.find(key);
  return it == data_->entries.end() ? nullptr : &it->second;
}

std::optional<Overrides::Texts> Overrides::remove(std::string_view key) {
  if (!data_->entries.contains(key)) return std::nullopt;
  Entries& entries = data_.make_mut().entries;
  const auto it = entries.find(key);
  Texts texts = std::move(it->second);
  entries.erase(it);
  return texts;
}

void Overrides::note(Problem problem) {
  if (data_->problems.size() < k_max_problems) data_.make_mut().problems.push_back(std::move(problem));
}

void Overrides::clear() noexcept { data_ = empty_data(); }

const Overrides& Overrides::none() noexcept {
  static const Overrides empty;
  return empty;
}

// [SECTION] Writing

namespace overrides {

std::optional<std::string_view> single(std::span<const std::string> texts) noexcept {
  if (texts.empty()) return std::string_view();
  if (texts.size() == 1 && !text::is_blank(texts.front())) return std::string_view(texts.front());
  return std::nullopt;
}

}  // namespace overrides

void write_list(base::json::Out& out, const Overrides& overrides) {
  out.begin_array();
  for (const auto& [key, texts] : overrides.entries()) {
    out.begin_object();
    out.key("command");
    out.string(key);
    out.key("keys");
    out.begin_array();
    for (const auto& t : texts) out.string(t);
    out.end_array();
    out.end_object();
  }
  out.end_array();
}

void write_json(base::json::Out& out, const Overrides& overrides) {
  const auto& entries = overrides.entries();
  if (!std::ranges::all_of(entries, [](const auto& e) { return overrides::single(e.second).has_value(); })) {
    write_list(out, overrides);
    return;
  }
  out.begin_object();
  for (const auto& [key, texts] : entries) {
    out.key(key);
    out.string(*overrides::single(texts));
  }
  out.end_object();
}

// [SECTION] Reading

namespace {

/// One entry's value as read. Texts point into the value tree, which outlives the reading, so that
/// only what is stored is copied.
struct Lenient {
  enum class Kind : std::uint8_t { Texts, Text, Other };
  Kind kind = Kind::Other;
  /// `Texts`: the first 16 string items; `Text`: the one text.
  std::vector<std::string_view> texts{};
  /// String items after the 16th.
  std::size_t dropped = 0;
  /// Items that are not strings were found.
  bool mixed = false;
};

Lenient read_lenient(const Value& v) {
  Lenient r;
  if (v.is_string()) {
    r.kind = Lenient::Kind::Text;
    r.texts.push_back(v.get_ref<const std::string&>());
  } else if (v.is_array()) {
    r.kind = Lenient::Kind::Texts;
    for (const Value& item : v) {
      if (!item.is_string()) {
        r.mixed = true;
      } else if (r.texts.size() < k_max_bindings) {
        r.texts.push_back(item.get_ref<const std::string&>());
      } else {
        ++r.dropped;
      }
    }
  }
  return r;
}

problem::Damaged damaged(std::string_view key, EntryFault fault) {
  return {std::string(text::clip(key, k_binding_key_bytes)), fault};
}

}  // namespace

/// The reader's working state: entries and problems as they are read, and the count of entries
/// ignored because 4,096 were held.
class OverridesBuilder {
 public:
  // 2.1. A refused key's value is not read.
  bool admits(std::string_view key) {
    if (key.size() > k_binding_key_bytes) {
      note(damaged(key, EntryFault::KeyTooLong));
      return false;
    }
    if (out_.entries.size() >= k_max_commands && !out_.entries.contains(key)) {
      ++skipped_;
      return false;
    }
    return true;
  }

  // 4.
  void add(std::string_view key, Lenient value) {
    // 1.
    if (out_.entries.contains(key)) {
      note(problem::Repeated{std::string(key)});
      return;
    }
    switch (value.kind) {
      // 2.
      case Lenient::Kind::Other: note(damaged(key, EntryFault::Unreadable)); return;
      // 3.
      case Lenient::Kind::Texts:
        if (value.mixed) note(damaged(key, EntryFault::NotText));
        if (value.dropped > 0) note(damaged(key, EntryFault::TooManyTexts));
        break;
      // 4. A single text is already a list of one.
      case Lenient::Kind::Text: break;
    }
    // 5.
    const std::size_t before = value.texts.size();
    std::erase_if(value.texts, [](std::string_view t) { return t.size() > k_binding_text_bytes; });
    if (value.texts.size() != before) note(damaged(key, EntryFault::TextTooLong));
    // 6. Stored even when no text remains.
    Overrides::Texts texts(value.texts.begin(), value.texts.end());
    out_.entries.emplace(std::string(key), std::move(texts));
  }

  // The same cap as `Overrides::note`.
  void note(Problem p) {
    if (out_.problems.size() < k_max_problems) out_.problems.push_back(std::move(p));
  }

  // 5.
  Overrides finish() && {
    if (skipped_ > 0) note(problem::Overflow{skipped_});
    return Overrides(std::move(out_));
  }

 private:
  Overrides::Data out_;
  std::size_t skipped_ = 0;
};

namespace overrides {

Overrides not_a_list() {
  Overrides r;
  r.note(problem::Damaged{{}, EntryFault::Unreadable});
  return r;
}

}  // namespace overrides

Overrides Overrides::read(const Value& value) {
  // 1.
  if (!value.is_object() && !value.is_array()) return overrides::not_a_list();
  OverridesBuilder b;
  if (value.is_object()) {
    // 2. The tree holds the members in byte order of their names, each name once.
    for (const auto& [key, member] : value.items()) {
      if (!b.admits(key)) continue;
      Lenient l = read_lenient(member);
      // 3. Map-form clean-up: blank texts go without a problem; a blank text alone leaves the
      // command without shortcuts.
      if (l.kind == Lenient::Kind::Texts) {
        std::erase_if(l.texts, [](std::string_view t) { return text::is_blank(t); });
      } else if (l.kind == Lenient::Kind::Text && text::is_blank(l.texts.front())) {
        l.kind = Lenient::Kind::Texts;
        l.texts.clear();
      }
      b.add(key, std::move(l));
    }
    return std::move(b).finish();
  }
  // 3. The list form keeps blank texts.
  for (const Value& item : value) {
    const Value* command = nullptr;
    const Value* keys = nullptr;
    if (item.is_object()) {
      if (const auto it = item.find("command"); it != item.end() && it->is_string()) command = &*it;
      if (const auto it = item.find("keys"); it != item.end()) keys = &*it;
    }
    const std::string_view name = command ? std::string_view(command->get_ref<const std::string&>()) : std::string_view();
    // 3.1.
    if (!command || !keys) {
      b.note(damaged(name, EntryFault::Unreadable));
      continue;
    }
    // 3.2.
    if (b.admits(name)) b.add(name, read_lenient(*keys));
  }
  return std::move(b).finish();
}

}  // namespace vt::keymap
