#pragma once
// Overrides: the user's change to the default shortcuts. For each changed command, keyed by its
// binding key, the complete list of its binding texts; a command without an entry keeps its
// defaults, one whose entry holds no texts has no shortcut at all.
//
// Every value holds the limits: keys of at most 256 bytes, at most 16 texts of at most 128 bytes
// each, at most 4,096 entries and 64 problems. `insert` refuses past them; the reader takes any JSON
// value, never fails, and records what it dropped as problems. The writer writes only what the
// reader reads back to equal entries. A copy shares the entries until one side changes them.

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.h"
#include "base/shared.h"
#include "keymap/binding.h"

namespace vt::keymap {

class Overrides {
 public:
  using Texts = std::vector<std::string>;
  /// Ordered by the bytes of the keys.
  using Entries = std::map<std::string, Texts, std::less<>>;

  /// Stores the texts under the key, replacing what the key held. Refuses (false, nothing changed)
  /// a key over 256 bytes, more than 16 texts, a text over 128 bytes, or a new key when 4,096
  /// entries are held. The key is copied only when it is new and the value is stored.
  bool insert(std::string_view key, Texts texts);
  bool insert(std::string&& key, Texts texts);
  bool insert(const char* key, Texts texts) { return insert(std::string_view(key), std::move(texts)); }
  /// The texts stored under the key, or null.
  [[nodiscard]] const Texts* get(std::string_view key) const;
  /// Removes the entry and gives back its texts.
  std::optional<Texts> remove(std::string_view key);
  /// Appends a problem unless 64 are held: the 65th and later are discarded.
  void note(Problem problem);
  /// Removes every entry and every problem.
  void clear() noexcept;

  [[nodiscard]] const Entries& entries() const noexcept { return data_->entries; }
  [[nodiscard]] const std::vector<Problem>& problems() const noexcept { return data_->problems; }
  [[nodiscard]] bool empty() const noexcept { return data_->entries.empty(); }
  [[nodiscard]] std::size_t size() const noexcept { return data_->entries.size(); }

  /// Both hold the very same entries: a copy of the other not changed since. Cheaper than equality,
  /// for callers that compare every frame.
  [[nodiscard]] bool shares(const Overrides& other) const noexcept { return data_.same_object(other.data_); }

  /// The shared empty value, for lookups that find nothing.
  [[nodiscard]] static const Overrides& none() noexcept;

  /// Reads any JSON value: an object is the map form (binding key to a text or a list of texts,
  /// blank texts dropped), an array the list form ({"command", "keys"} items, texts as they are).
  /// Never fails; what is dropped or cut is recorded as problems.
  [[nodiscard]] static Overrides read(const base::json::Value& value);

  /// Entries only: two values that differ in their problems are equal.
  friend bool operator==(const Overrides& a, const Overrides& b) {
    return a.data_.same_object(b.data_) || a.data_->entries == b.data_->entries;
  }

  Overrides();

 private:
  friend class OverridesBuilder;
  template <class Key>
  bool store(Key&& key, Texts&& texts);
  struct Data {
    Entries entries;
    std::vector<Problem> problems;
  };
  explicit Overrides(Data data) : data_(std::move(data)) {}
  static const base::Shared<Data>& empty_data();
  // Shared until changed: keymaps, shortcut sets and undo steps each hold a copy, and most copies
  // are never changed.
  base::Shared<Data> data_;
};

/// The map form when every entry has no text or one text that is not blank, else the list form.
void write_json(base::json::Out& out, const Overrides& overrides);
/// Always the list form: an array of {"command": key, "keys": [texts]} in key order.
void write_list(base::json::Out& out, const Overrides& overrides);

namespace overrides {

/// The text an entry has in the map form: empty for no texts, the text itself for one text that is
/// not blank; none otherwise (the entry needs the list form).
[[nodiscard]] std::optional<std::string_view> single(std::span<const std::string> texts) noexcept;
/// The reading of a value of the wrong kind (null, boolean, number, string): no entries and one
/// `Damaged` problem with an empty key, `Unreadable`.
[[nodiscard]] Overrides not_a_list();
/// How the reader describes what it takes, in type errors.
inline constexpr std::string_view k_expected = "a list of `{ command, keys }` items or a map of binding keys to binding texts";
inline constexpr std::string_view k_entry_expected = "a list of binding texts";

}  // namespace overrides

}  // namespace vt::keymap
