// Early return of a failed read in the preference steps. No include guard on purpose: the macros
// are never undefined, so a unity batch may include this more than once.
#ifndef VT_PREFS_TRY
#define VT_PREFS_TRY(out, expr)                          \
  auto out##_r = (expr);                                 \
  if (!out##_r) return std::unexpected(out##_r.error()); \
  auto out = std::move(*out##_r)
#define VT_PREFS_TRY_VOID(expr) \
  if (auto r_ = (expr); !r_) return std::unexpected(r_.error())
#endif
