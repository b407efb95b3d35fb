#pragma once
// Sweeps over the attribute tables for tests, dispatched at run time: the body gets a reference
// typed by the attribute's value type only, so it compiles once per value type (about thirty)
// rather than once per attribute (over a hundred), which kept single test files compiling for
// minutes under the sanitizers.

#include <cstddef>
#include <utility>

#include "doc/char_attrs.h"
#include "doc/para_attrs.h"

namespace vt::doc {

/// One attribute of a table with value type `T`: its identity, its member in the resolved record
/// and its accessors in the override record.
template <class Attr, class Props, class Attrs, class T>
struct AttrRef {
  Attr attr;
  T Props::*member;
  const T* (Attrs::*getter)() const;
  Attrs& (Attrs::*setter)(T);

  [[nodiscard]] const T* get(const Attrs& a) const { return (a.*getter)(); }
  Attrs& set(Attrs& a, T value) const { return (a.*setter)(std::move(value)); }
};

template <class T>
using ParaAttrRef = AttrRef<ParaAttr, ParaProps, ParaAttrs, T>;
template <class T>
using CharAttrRef = AttrRef<CharAttr, CharProps, CharAttrs, T>;

/// Calls `f(ParaAttrRef<T>)` for the attribute `a`.
template <class F>
void visit_para_attr(ParaAttr a, F&& f) {
  switch (a) {
#define VT_X(key, stored, Type, def)                                                                      \
  case ParaAttr::key:                                                                                     \
    f(ParaAttrRef<Type>{ParaAttr::key, &ParaProps::key, &ParaAttrs::get<ParaAttr::key>, \
                        &ParaAttrs::set<ParaAttr::key>});                                                 \
    return;
    VT_PARA_ATTRS(VT_X)
#undef VT_X
  }
}

/// Calls `f(CharAttrRef<T>)` for the attribute `a`.
template <class F>
void visit_char_attr(CharAttr a, F&& f) {
  switch (a) {
#define VT_X(key, stored, Type, def)                                                                      \
  case CharAttr::key:                                                                                     \
    f(CharAttrRef<Type>{CharAttr::key, &CharProps::key, &CharAttrs::get<CharAttr::key>, \
                        &CharAttrs::set<CharAttr::key>});                                                 \
    return;
    VT_CHAR_ATTRS(VT_X)
#undef VT_X
  }
}

/// Calls `f(ParaAttrRef<T>)` for every paragraph attribute, in declaration order.
template <class F>
void sweep_para_attrs(F&& f) {
  for (std::size_t i = 0; i < k_para_attr_count; ++i) visit_para_attr(static_cast<ParaAttr>(i), f);
}

/// Calls `f(CharAttrRef<T>)` for every character attribute, in declaration order.
template <class F>
void sweep_char_attrs(F&& f) {
  for (std::size_t i = 0; i < k_char_attr_count; ++i) visit_char_attr(static_cast<CharAttr>(i), f);
}

}  // namespace vt::doc
