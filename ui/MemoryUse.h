#pragma once

namespace segmora {

// Asks the C library to give each large block of memory (1 MiB and more) a
// mapping of its own, given back to the system as soon as it is freed.
// By default the library raises that bound as large blocks are freed, and
// the lists of a run of a million programs then come from the heap, whose
// freed room the process keeps: a window that made such a run held a
// fifth more memory at its peak. Called once, at the start of a program
// with windows.
void GiveLargeBlocksBack();
// Gives the memory freed so far back to the system, as far as the C library
// can: after a large run's lists are let go.
void GiveFreedMemoryBack();

} // namespace segmora
