#pragma once

namespace vexlane::HeapTuning {

/// At the start, before anything else: the heaps grow in large steps (Linux with the GNU C
/// library; elsewhere nothing).
void atStart();

/// Once the first window is shown: room at the top of the UI thread's heap (32 MiB) that
/// the kernel backs with 2 MiB pages, faulted in at once, for the windows opened later
/// (Linux with the GNU C library; elsewhere nothing). UI thread, once.
void preferLargePages();

} // namespace vexlane::HeapTuning
