/* Another X client that takes a key combination first: grabs one key with one
 * exact modifier mask on the root window, prints "ready" (or "taken" and exits
 * 3 when some client already holds it) and keeps the grab until its standard
 * input closes.
 *
 *   x11_key_holder KEYSYM MODIFIERS      e.g.  x11_key_holder b control,mod1
 * MODIFIERS: a comma list of shift, control, mod1 (Alt), mod2 (Num Lock), mod4
 * (Super), or "none". */
#include <X11/Xlib.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static int g_refused;

static int on_x_error(Display* display, XErrorEvent* event) {
  (void)display;
  if (event->error_code == BadAccess) g_refused = 1;
  return 0;
}

static unsigned parse_modifiers(char* list) {
  unsigned mask = 0;
  for (char* part = strtok(list, ","); part; part = strtok(NULL, ",")) {
    if (strcmp(part, "shift") == 0) mask |= ShiftMask;
    else if (strcmp(part, "control") == 0) mask |= ControlMask;
    else if (strcmp(part, "mod1") == 0) mask |= Mod1Mask;
    else if (strcmp(part, "mod2") == 0) mask |= Mod2Mask;
    else if (strcmp(part, "lock") == 0) mask |= LockMask;
    else if (strcmp(part, "mod5") == 0) mask |= Mod5Mask;
    else if (strcmp(part, "mod4") == 0) mask |= Mod4Mask;
  }
  return mask;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: x11_key_holder KEYSYM MODIFIERS\n");
    return 2;
  }
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "x11_key_holder: no display\n");
    return 2;
  }
  KeyCode code = XKeysymToKeycode(display, XStringToKeysym(argv[1]));
  if (code == 0) {
    fprintf(stderr, "x11_key_holder: no key for %s\n", argv[1]);
    return 2;
  }
  XSetErrorHandler(on_x_error);
  XGrabKey(display, code, parse_modifiers(argv[2]), DefaultRootWindow(display), True, GrabModeAsync,
           GrabModeAsync);
  XSync(display, False);
  if (g_refused) {
    puts("taken");
    fflush(stdout);
    return 3;
  }
  puts("ready");
  fflush(stdout);
  char buffer[64];
  while (read(0, buffer, sizeof buffer) > 0) {
  }
  XCloseDisplay(display);
  return 0;
}
