#include <iostream>
#include <string_view>
#include <vector>

#include "base/log.h"
#include "shell/entry.h"
#include "shell/logging.h"

int main(int argc, char** argv) {
  // The logger comes first, so that every record of the start-up is kept for the log file.
  vt::shell::logging::AppLogger* logger = vt::shell::logging::install();
  vt::base::set_thread_name("main");
  std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  return vt::shell::run(args, std::cout, logger);
}
