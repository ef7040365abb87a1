/*
 * Sleeps the calling thread for the protocol's waits.
 */
#include <thread>

#include "Pause.h"

namespace pidterm {

void ThreadPause::Wait(std::chrono::milliseconds duration) {
    // May last longer than `duration`; zero or less returns at once.
    std::this_thread::sleep_for(duration);
}

}  // namespace pidterm
