#include <iostream>
#include <string_view>
#include <vector>

#include "shell/entry.h"

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return vt::shell::run(args, std::cout);
}
