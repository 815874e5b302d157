// The address sanitizer's defaults for the fuzz targets (ASAN_OPTIONS still
// overrides them). Freed memory waits in a quarantine before it is reused, so
// that a use after free is caught. At the default 256 MB every execution of a
// long run allocates from pages never touched before, and the page faults cost
// more than the input's own work; 16 MB still holds the frees of many
// executions.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16"; }
