/* Presses a pointer button where the pointer is and releases it after an exact
 * time, as a touchpad tap or a quick click does: "timed_press HOLD_MS [BUTTON]".
 * Both go through XTest, so the program sees real X input. */
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

int main(int argc, char **argv) {
  if (argc < 2 || argc > 3) {
    fprintf(stderr, "usage: timed_press HOLD_MS [BUTTON]\n");
    return 2;
  }
  const long hold_ms = atol(argv[1]);
  const unsigned button = argc == 3 ? (unsigned)atoi(argv[2]) : 1;
  Display *display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "timed_press: no display\n");
    return 1;
  }
  XTestFakeButtonEvent(display, button, True, CurrentTime);
  XSync(display, False);
  const struct timespec hold = {hold_ms / 1000, (hold_ms % 1000) * 1000000L};
  nanosleep(&hold, NULL);
  XTestFakeButtonEvent(display, button, False, CurrentTime);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
