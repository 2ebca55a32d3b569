#pragma once

// Marks the classes and functions that callers of the shared library may use; everything else is hidden.
#if defined(ZIVUZEVAD_BUILDING)
#define ZIVUZEVAD_EXPORT __attribute__((visibility("default")))
#else
#define ZIVUZEVAD_EXPORT __attribute__((visibility("default")))
#endif

// Private steps of an exported class that the library calls often among themselves: hidden, so that those calls go
// straight to them instead of through the library's symbol table.
#define ZIVUZEVAD_LOCAL __attribute__((visibility("hidden")))
