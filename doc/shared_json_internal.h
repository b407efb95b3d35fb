#pragma once
// Stored forms of shared values: a shared record is stored as the record itself. Include from .cpp
// files only (it pulls in the JSON kit); argument-dependent lookup finds these for `Shared<doc::T>`
// and for containers of them.

#include "base/json.h"
#include "base/shared.h"

namespace vt::doc {

template <base::json::Codable T>
void write_json(base::json::Out& o, const base::Shared<T>& v) {
  base::json::Codec<T>::write(o, *v);
}

template <base::json::Codable T>
base::json::Status read_json(const base::json::Value& v, base::Shared<T>& out) {
  T t{};
  if (auto s = base::json::Codec<T>::read(v, t); !s) return s;
  out = base::Shared<T>(std::move(t));
  return {};
}

}  // namespace vt::doc
