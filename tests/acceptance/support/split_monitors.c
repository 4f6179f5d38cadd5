/* Splits the one monitor of an Xvfb screen into several, for the program under
   test only (LD_PRELOAD). Xvfb has a single RandR output and GDK ignores RandR
   monitors that have no output of their own, so a monitor set with
   `xrandr --setmonitor` alone never reaches GTK. This library answers
   XRRGetMonitors with the rectangles of $WISPANE_SPLIT_MONITORS
   ("WxH+X+Y,WxH+X+Y,...", the first one primary), giving each its own output
   id, and maps those ids back to the real output in XRRGetOutputInfo. */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Output ids of the made-up monitors: the real id with a high bit and the index. */
#define SPLIT_OUTPUT_BIT 0x20000000u
#define SPLIT_MAX 8

static RROutput g_real_output;

static int parse_rects(const char* text, int rects[SPLIT_MAX][4]) {
  int count = 0;
  while (text && *text && count < SPLIT_MAX) {
    int w, h, x, y;
    if (sscanf(text, "%dx%d+%d+%d", &w, &h, &x, &y) != 4 || w <= 0 || h <= 0) break;
    rects[count][0] = w;
    rects[count][1] = h;
    rects[count][2] = x;
    rects[count][3] = y;
    ++count;
    text = strchr(text, ',');
    if (text) ++text;
  }
  return count;
}

XRRMonitorInfo* XRRGetMonitors(Display* display, Window window, Bool get_active, int* count) {
  XRRMonitorInfo* (*real)(Display*, Window, Bool, int*) =
      (XRRMonitorInfo * (*)(Display*, Window, Bool, int*)) dlsym(RTLD_NEXT, "XRRGetMonitors");
  XRRMonitorInfo* found = real(display, window, get_active, count);
  int rects[SPLIT_MAX][4];
  const int wanted = parse_rects(getenv("WISPANE_SPLIT_MONITORS"), rects);
  if (!found || *count < 1 || found[0].noutput < 1 || wanted < 1) return found;
  g_real_output = found[0].outputs[0];

  /* One block: the monitors, then one output id for each (XRRFreeMonitors frees it whole). */
  XRRMonitorInfo* made = calloc(1, wanted * (sizeof(XRRMonitorInfo) + sizeof(RROutput)));
  if (!made) return found;
  RROutput* outputs = (RROutput*)(made + wanted);
  for (int i = 0; i < wanted; ++i) {
    char name[24];
    snprintf(name, sizeof name, "SPLIT-%d", i + 1);
    outputs[i] = i == 0 ? g_real_output : ((g_real_output | SPLIT_OUTPUT_BIT) + (RROutput)i);
    made[i].name = XInternAtom(display, name, False);
    made[i].primary = i == 0;
    made[i].automatic = True;
    made[i].noutput = 1;
    made[i].width = rects[i][0];
    made[i].height = rects[i][1];
    made[i].x = rects[i][2];
    made[i].y = rects[i][3];
    made[i].mwidth = rects[i][0] / 4; /* about 100 dpi */
    made[i].mheight = rects[i][1] / 4;
    made[i].outputs = &outputs[i];
  }
  XRRFreeMonitors(found);
  *count = wanted;
  return made;
}

XRROutputInfo* XRRGetOutputInfo(Display* display, XRRScreenResources* resources, RROutput output) {
  XRROutputInfo* (*real)(Display*, XRRScreenResources*, RROutput) =
      (XRROutputInfo * (*)(Display*, XRRScreenResources*, RROutput)) dlsym(RTLD_NEXT, "XRRGetOutputInfo");
  if (g_real_output && (output & SPLIT_OUTPUT_BIT)) output = g_real_output;
  return real(display, resources, output);
}
