// The address sanitizer's defaults for the fuzz targets (ASAN_OPTIONS still
// overrides them). Freed memory waits in a quarantine before it is reused, so
// that a use after free is caught. At the default 256 MB every execution of a
// long run allocates from pages never touched before, and the page faults cost
// more than the input's own work; 16 MB still holds the frees of many
// executions.
//
// No call stack is kept for each allocation and free: recording them was the
// largest single cost of the client targets (a stack walk and a hash-table
// insert per allocation) and finds nothing more. A report names the faulting
// access either way; for the allocation's and the free's stacks replay the
// saved input with ASAN_OPTIONS=malloc_context_size=30.
extern "C" const char* __asan_default_options() { return "quarantine_size_mb=16:malloc_context_size=0"; }
