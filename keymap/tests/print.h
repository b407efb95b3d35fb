#pragma once
// How the keymap's values show in a failed expectation: problems by variant and fields, bindings
// and triggers by their texts.

#include <ostream>
#include <variant>

#include "keymap/binding.h"

namespace vt::keymap::problem {

inline const char* fault_name(EntryFault f) {
  switch (f) {
    case EntryFault::KeyTooLong: return "KeyTooLong";
    case EntryFault::Unreadable: return "Unreadable";
    case EntryFault::NotText: return "NotText";
    case EntryFault::TextTooLong: return "TextTooLong";
    case EntryFault::TooManyTexts: return "TooManyTexts";
  }
  return "?";
}

// Found by argument-dependent lookup through the variant's alternatives.
inline void PrintTo(const Problem& p, std::ostream* os) {
  std::visit(
      [os](const auto& v) {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, UnknownCommand>) *os << "UnknownCommand(" << v.key << ")";
        else if constexpr (std::is_same_v<T, BadText>) *os << "BadText(" << v.key << ", " << v.text << ")";
        else if constexpr (std::is_same_v<T, Reserved>) *os << "Reserved(" << v.key << ", " << v.text << ")";
        else if constexpr (std::is_same_v<T, UnknownScope>) *os << "UnknownScope(" << v.key << ", " << v.text << ")";
        else if constexpr (std::is_same_v<T, Repeated>) *os << "Repeated(" << v.key << ")";
        else if constexpr (std::is_same_v<T, Damaged>) *os << "Damaged(" << v.key << ", " << fault_name(v.fault) << ")";
        else *os << "Overflow(" << v.count << ")";
      },
      p);
}

}  // namespace vt::keymap::problem

namespace vt::keymap {

inline void PrintTo(const Trigger& t, std::ostream* os) { *os << t.canonical(); }
inline void PrintTo(const Binding& b, std::ostream* os) { *os << b.text(Scope::app()); }

}  // namespace vt::keymap
