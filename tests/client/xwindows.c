// Reads and drives the X server the way a user and the window manager would, for the client tests:
//   xwindows list          one JSON line per managed window: id, title, geometry, state, frame
//   xwindows warp X Y      moves the pointer to the screen position X, Y
//   xwindows close ID      asks the window manager to close the window (as its close button does)
//   xwindows watch MS      for MS milliseconds, prints the managed windows' titles whenever they change
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static unsigned char* property(Display* d, Window w, const char* name, Atom type, unsigned long* count) {
  Atom actual;
  int format;
  unsigned long after;
  unsigned char* data = NULL;
  *count = 0;
  if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 4096, False, type, &actual, &format, count, &after, &data) != Success) return NULL;
  return data;
}

static void json_text(const char* s) {
  putchar('"');
  for (; s && *s; s++) {
    if (*s == '"' || *s == '\\') printf("\\%c", *s);
    else if ((unsigned char)*s < 0x20) printf("\\u%04x", *s);
    else putchar(*s);
  }
  putchar('"');
}

static int list(Display* d) {
  Window root = DefaultRootWindow(d);
  unsigned long n = 0;
  Window* clients = (Window*)property(d, root, "_NET_CLIENT_LIST", XA_WINDOW, &n);
  for (unsigned long i = 0; i < n; i++) {
    Window w = clients[i];
    unsigned long len = 0;
    unsigned char* name = property(d, w, "_NET_WM_NAME", XInternAtom(d, "UTF8_STRING", False), &len);
    XWindowAttributes attrs;
    XGetWindowAttributes(d, w, &attrs);
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(d, w, root, 0, 0, &x, &y, &child);
    printf("{\"id\":%lu,\"title\":", (unsigned long)w);
    json_text((const char*)name);
    printf(",\"x\":%d,\"y\":%d,\"width\":%d,\"height\":%d,\"mapped\":%s,\"state\":[", x, y, attrs.width, attrs.height,
           attrs.map_state == IsViewable ? "true" : "false");
    unsigned long states = 0;
    Atom* state = (Atom*)property(d, w, "_NET_WM_STATE", XA_ATOM, &states);
    for (unsigned long k = 0; k < states; k++) {
      char* atom = XGetAtomName(d, state[k]);
      if (k) putchar(',');
      json_text(atom);
      XFree(atom);
    }
    printf("],\"frame\":[");
    unsigned long extents = 0;
    long* frame = (long*)property(d, w, "_NET_FRAME_EXTENTS", XA_CARDINAL, &extents);
    for (unsigned long k = 0; k < extents; k++) printf("%s%ld", k ? "," : "", frame[k]);
    printf("]}\n");
    if (name) XFree(name);
    if (state) XFree(state);
    if (frame) XFree(frame);
  }
  if (clients) XFree(clients);
  return 0;
}

static void titles(Display* d, char* out, size_t size) {
  unsigned long n = 0;
  Window* clients = (Window*)property(d, DefaultRootWindow(d), "_NET_CLIENT_LIST", XA_WINDOW, &n);
  out[0] = 0;
  for (unsigned long i = 0; i < n; i++) {
    unsigned long len = 0;
    unsigned char* name = property(d, clients[i], "_NET_WM_NAME", XInternAtom(d, "UTF8_STRING", False), &len);
    strncat(out, name ? (const char*)name : "", size - strlen(out) - 2);
    strncat(out, "\t", size - strlen(out) - 1);
    if (name) XFree(name);
  }
  if (clients) XFree(clients);
}

static int watch(Display* d, long ms) {
  char last[4096] = "\1", now[4096];
  struct timespec start, tick = {0, 2000000};
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    titles(d, now, sizeof now);
    if (strcmp(now, last) != 0) {
      printf("%s\n", now);
      fflush(stdout);
      strcpy(last, now);
    }
    struct timespec at;
    clock_gettime(CLOCK_MONOTONIC, &at);
    if ((at.tv_sec - start.tv_sec) * 1000 + (at.tv_nsec - start.tv_nsec) / 1000000 > ms) return 0;
    nanosleep(&tick, NULL);
  }
}

// A window may go while it is being read: that is no failure here.
static int ignore_errors(Display* d, XErrorEvent* e) {
  (void)d, (void)e;
  return 0;
}

int main(int argc, char** argv) {
  XSetErrorHandler(ignore_errors);
  Display* d = XOpenDisplay(NULL);
  if (!d || argc < 2) return 2;
  int status = 2;
  if (strcmp(argv[1], "list") == 0) {
    status = list(d);
  } else if (strcmp(argv[1], "watch") == 0 && argc == 3) {
    status = watch(d, atol(argv[2]));
  } else if (strcmp(argv[1], "warp") == 0 && argc == 4) {
    XWarpPointer(d, None, DefaultRootWindow(d), 0, 0, 0, 0, atoi(argv[2]), atoi(argv[3]));
    status = 0;
  } else if (strcmp(argv[1], "close") == 0 && argc == 3) {
    XEvent event;
    memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = (Window)strtoul(argv[2], NULL, 10);
    event.xclient.message_type = XInternAtom(d, "_NET_CLOSE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = 2;  // from a pager or taskbar: a user's request
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    status = 0;
  }
  XSync(d, False);
  XCloseDisplay(d);
  return status;
}
