#include "engine/prefs.h"

namespace vt::engine {

std::vector<Autocorrection> default_autocorrect_list() {
  return {{"teh", "the"},         {"adn", "and"},     {"taht", "that"},   {"recieve", "receive"},
          {"seperate", "separate"}, {"occured", "occurred"}, {"untill", "until"}, {"wich", "which"},
          {"becuase", "because"}, {"definately", "definitely"}, {"thier", "their"}, {"alot", "a lot"}};
}

}  // namespace vt::engine
