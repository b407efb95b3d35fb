#pragma once
// The behaviours of buttons and form fields: an action tied to a mouse event.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "indd/record.h"

namespace vt::indd::model::behavior {

namespace k {
/// The first and second stored values of a navigation or state record; `value` alone where only
/// one is kept.
struct Value { std::int32_t value = 0; friend bool operator==(const Value&, const Value&) = default; };
struct Pair { std::int32_t first = 0, second = 0; friend bool operator==(const Pair&, const Pair&) = default; };
struct GotoFirstPage : Value {};
struct GotoNextPage : Value {};
struct GotoPreviousPage : Value {};
struct GotoNextView : Value {};
struct GotoPage : Pair {};
struct GotoAnchor {
  std::string anchor;
  std::int32_t first = 0, second = 0;
  friend bool operator==(const GotoAnchor&, const GotoAnchor&) = default;
};
/// None when the stored name is a built-in key.
struct GotoUrl { std::optional<std::string> url; friend bool operator==(const GotoUrl&, const GotoUrl&) = default; };
struct OpenFile { std::string path; friend bool operator==(const OpenFile&, const OpenFile&) = default; };
struct SubmitForm { std::optional<std::string> url; friend bool operator==(const SubmitForm&, const SubmitForm&) = default; };
struct ClearForm { friend bool operator==(const ClearForm&, const ClearForm&) = default; };
struct PrintForm { friend bool operator==(const PrintForm&, const PrintForm&) = default; };
/// Item uid and whether it is shown.
struct ShowHideFields {
  std::vector<std::pair<std::uint32_t, bool>> fields;
  friend bool operator==(const ShowHideFields&, const ShowHideFields&) = default;
};
struct GotoState : Pair {};
struct GotoNextState : Value {};
struct GotoPreviousState : Value {};
struct Movie {
  std::int32_t first = 0, second = 0;
  std::optional<std::int32_t> third;
  friend bool operator==(const Movie&, const Movie&) = default;
};
struct Sound : Pair {};
}  // namespace k

/// One variant per behaviour class, in the order of `k_classes`.
using BehaviorKind = std::variant<k::GotoFirstPage, k::GotoNextPage, k::GotoPreviousPage, k::GotoNextView, k::GotoPage,
                                  k::GotoAnchor, k::GotoUrl, k::OpenFile, k::SubmitForm, k::ClearForm, k::PrintForm,
                                  k::ShowHideFields, k::GotoState, k::GotoNextState, k::GotoPreviousState, k::Movie,
                                  k::Sound>;

/// The behaviour classes with their data chunks, in the variant's order.
inline constexpr std::pair<std::uint32_t, std::uint32_t> k_classes[] = {
    {0x15613, 0x15614}, {0x15615, 0x1561A}, {0x15616, 0x1561B}, {0x156DD, 0x15703}, {0x15625, 0x156DE},
    {0x156D3, 0x156F0}, {0x1561B, 0x15622}, {0x15678, 0x15664}, {0x1566E, 0x1565A}, {0x15664, 0x15650},
    {0x156F9, 0x15721}, {0x15636, 0x15634}, {0x1563F, 0x1566D}, {0x15643, 0x1567D}, {0x15660, 0x15680},
    {0x1562C, 0x1562C}, {0x156F4, 0x1571C}};
static_assert(std::size(k_classes) == std::variant_size_v<BehaviorKind>);
/// A behaviour's label, read from its start.
inline constexpr std::uint32_t k_label_chunk = 0x156E1;

struct Behavior {
  std::uint32_t uid = 0;
  std::uint32_t event = 0;
  object::Name name;
  bool enabled = false;
  BehaviorKind kind;
  std::vector<std::pair<std::string, std::string>> label;
  friend bool operator==(const Behavior&, const Behavior&) = default;
};

}  // namespace vt::indd::model::behavior
