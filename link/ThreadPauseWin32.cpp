#include <windows.h>

#include "Pause.h"

namespace pidterm {

void ThreadPause::Wait(std::chrono::milliseconds duration) {
    // The protocol's pauses are a few hundred milliseconds; Sleep takes whole milliseconds.
    Sleep(static_cast<DWORD>(duration.count() > 0 ? duration.count() : 0));
}

}  // namespace pidterm
