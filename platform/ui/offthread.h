#pragma once
// Work that may take long on the system's side (waiting for a disk) runs on a
// thread of its own while the window thread waits in a nested event loop, so
// that the window keeps painting and answering.

#include <functional>

namespace qb {

// Runs job on a new thread and returns when it has ended. Events are handled
// meanwhile; commands started from here run re-entrantly. When the thread
// cannot be started, the job runs here. When the application quits during the
// wait, this still waits for the job before it returns.
void RunOffWindowThread(const std::function<void()>& job);

}  // namespace qb
