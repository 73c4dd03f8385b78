// headless.cpp: the display of a layer built without SDL: there is none, so
// every run is headless.
#include "display.h"

namespace w95 {

bool start_display(const char*) {
    return false;
}
void stop_display() {}
bool display_running() {
    return false;
}

} // namespace w95
