// The sanitizers' settings for the fuzz targets, built into them so that every run
// (scripts/fuzz.sh, a long run, an input run again by hand) has them; ASAN_OPTIONS given at run
// time still win.
//
// A run frees well under a megabyte, so a quarantine of 16 MB still holds everything freed during
// one run and the ones before it, and a use after free is found as with the default 256 MB; the
// smaller quarantine hands back memory that is still mapped and in cache, instead of cycling
// through fresh pages on every run.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }
