#pragma once
// Time slices for the platform's own threads. A thread whose work is short and waited for (a network
// thread that sends a request the moment the main thread starts it, and hands the answer back) asks for a
// short slice: the kernel's fair scheduler (EEVDF, Linux 6.12 on) then runs it as soon as it wakes, even
// on a processor where a thread of the default slice (the main thread, drawing a frame) is running. Where
// the kernel has no such slices the request is ignored and nothing changes.

namespace platform {

// The calling thread asks for a short slice. Returns whether the kernel took it.
bool PreferShortSlices();

}  // namespace platform
