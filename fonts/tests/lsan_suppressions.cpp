// fontconfig 2.14 keeps 288 bytes from its first initialisation in a place LeakSanitizer cannot see
// (measured with a program that only calls FcInit); nothing of ours is hidden by this.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
