// Fontconfig keeps its configuration and caches for the life of the process once SVG text has
// loaded them; ending it at exit can abort while another holder still uses them.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
