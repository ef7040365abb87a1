#include <cstdlib>
#include <thread>

#include "Pause.h"
#include "ProcessEnd.h"

namespace pidterm {

void ThreadPause::Wait(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}

void ImmediateProcessEnd::Exit(int code) {
    // _Exit: no atexit handlers, no static destructors, no window teardown. The link is lost and
    // nothing the program holds is worth saving.
    std::_Exit(code);
}

}  // namespace pidterm
