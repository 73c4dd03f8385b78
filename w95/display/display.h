// display.h: the interactive display (an SDL window showing the virtual
// screen and feeding the person's mouse and keyboard into the queue).
#pragma once

namespace w95 {

// Opens the display when there is one (DISPLAY or WAYLAND_DISPLAY set, or
// W95_DISPLAY naming one; W95_DISPLAY=none forces headless).  True when it
// is open; false leaves the run headless.
bool start_display(const char* title = nullptr);
void stop_display();
bool display_running();

} // namespace w95
