#include <cstdlib>
#include <cstdio>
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
  const int status = vt::shell::run(args, std::cout, logger);
  if (logger != nullptr) logger->flush();
  std::cout.flush();
  std::cerr.flush();
  std::fflush(nullptr);
  // The control server's detached threads may still run: ending without destroying statics means
  // none of them meets a destroyed object.
  std::_Exit(status);
}
