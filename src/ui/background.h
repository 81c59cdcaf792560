#pragma once

#include <functional>

namespace kestrune {

// Runs `work` on a thread of its own and returns when it has ended, while this thread's event
// loop goes on: windows paint, timers fire and commands answer meanwhile, as under a modal box.
// `tick` runs here every so often until the work ends. What `work` throws comes out of this call.
// When the event loop is told to end (the program quits) before the work has, `stop` asks the
// work to end early, and the call still waits for it.
void runInBackground(
    const std::function<void()>& work, const std::function<void()>& tick, const std::function<void()>& stop);

} // namespace kestrune
