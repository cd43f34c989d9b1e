#pragma once

namespace segmora {

// Called first thing on a thread that works for another one (the file
// writer, the maker of unnamed files): waking it no
// longer takes the waking thread's processor away at once. The scheduler
// still gives it its fair share of time, at its next tick, so it keeps up
// as before; only the hand-over's pre-emption goes. Without it, the
// scanning thread, which wakes these threads hundreds of times a run, stood
// aside for each wake-up on a busy machine. Best effort: where the system
// refuses, the thread runs as it was.
void ActAsHelperThread();

} // namespace segmora
