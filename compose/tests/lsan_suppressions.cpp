// fontconfig keeps a few hundred bytes from its first initialisation (the font database starts it)
// where LeakSanitizer cannot see them; nothing of ours is hidden by this. libhyphen's loader loses
// small strings while reading the German and Norwegian files, even when the dictionary is freed;
// its stacks end in its own allocator.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\nleak:hnj_malloc\n"; }
