#include <cstdlib>

#include "ProcessEnd.h"

namespace pidterm {

void ImmediateProcessEnd::Exit(int code) {
    // _Exit: no atexit handlers, no static destructors, no window teardown. The link is lost and
    // nothing the program holds is worth saving.
    std::_Exit(code);
}

}  // namespace pidterm
