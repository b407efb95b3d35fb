// fontconfig keeps a few hundred bytes from its first initialisation (the font database starts it)
// where LeakSanitizer cannot see them; nothing of ours is hidden by this.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
