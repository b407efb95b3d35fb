// Fontconfig keeps its configuration and caches for the life of the process; Cairo's toy text in
// the placed-PDF fixtures loads them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
