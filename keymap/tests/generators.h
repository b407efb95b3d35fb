#pragma once
// Rapidcheck generators shared by the keymap's property tests.

#include <rapidcheck.h>

#include <string>
#include <vector>

namespace vt::keymap::testing {

/// Texts joined from the pieces, whole pieces only, up to `max_bytes`.
inline rc::Gen<std::string> gen_pieces(std::vector<std::string> pieces, std::size_t max_bytes) {
  return rc::gen::map(rc::gen::container<std::vector<std::string>>(rc::gen::elementOf(std::move(pieces))),
                      [max_bytes](const std::vector<std::string>& parts) {
                        std::string s;
                        for (const auto& p : parts) {
                          if (s.size() + p.size() > max_bytes) break;
                          s += p;
                        }
                        return s;
                      });
}

}  // namespace vt::keymap::testing
