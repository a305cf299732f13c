// Reads and drives the X server the way a user and the window manager would, for the client tests:
//   xwindows list          one JSON line per managed window: id, title, geometry, state, frame
//   xwindows warp X Y      moves the pointer to the screen position X, Y
//   xwindows close ID      asks the window manager to close the window (as its close button does)
//   xwindows watch MS      for MS milliseconds, prints the managed windows' titles whenever they change
//   xwindows closes MS     prints "ready" once it follows every managed window, then the title of
//                          each managed window as the X server destroys it, in the server's order;
//                          ends when none is left or after MS milliseconds
//   xwindows pixels X Y W H
//                          what the screen shows in that rectangle, as a compositing manager has
//                          put it together: one line of hex, three bytes (red, green, blue) a pixel
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <time.h>

static unsigned char* property(Display* d, Window w, const char* name, Atom type, unsigned long* count) {
  Atom actual;
  int format;
  unsigned long after;
  unsigned char* data = NULL;
  *count = 0;
  if (XGetWindowProperty(d, w, XInternAtom(d, name, False), 0, 4096, False, type, &actual, &format, count, &after,
                         &data) != Success)
    return NULL;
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

// The managed windows followed by `closes`, with the titles they had when first seen (a
// destroyed window's properties can no longer be read).
struct followed {
  Window id;
  char title[512];
  int gone;
};

static int follow_new(Display* d, struct followed* list, int* count, int size) {
  unsigned long n = 0;
  Window* clients = (Window*)property(d, DefaultRootWindow(d), "_NET_CLIENT_LIST", XA_WINDOW, &n);
  for (unsigned long i = 0; i < n; i++) {
    int known = 0;
    for (int k = 0; k < *count; k++) known |= list[k].id == clients[i];
    if (known || *count >= size) continue;
    // Destroy events from here on; a window already gone never reports one and is not kept.
    XSelectInput(d, clients[i], StructureNotifyMask);
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(d, clients[i], &attrs)) continue;
    struct followed* f = &list[(*count)++];
    f->id = clients[i];
    f->gone = 0;
    unsigned long len = 0;
    unsigned char* name = property(d, clients[i], "_NET_WM_NAME", XInternAtom(d, "UTF8_STRING", False), &len);
    snprintf(f->title, sizeof f->title, "%s", name ? (const char*)name : "");
    if (name) XFree(name);
  }
  if (clients) XFree(clients);
  return 0;
}

static int closes(Display* d, long ms) {
  struct followed list[64];
  int count = 0;
  // New managed windows are followed too: the client list on the root window changes.
  XSelectInput(d, DefaultRootWindow(d), PropertyChangeMask);
  follow_new(d, list, &count, 64);
  XSync(d, False);
  printf("ready\n");
  fflush(stdout);
  struct timespec start;
  clock_gettime(CLOCK_MONOTONIC, &start);
  for (;;) {
    while (XPending(d)) {
      XEvent event;
      XNextEvent(d, &event);
      if (event.type == PropertyNotify && event.xproperty.window == DefaultRootWindow(d)) {
        follow_new(d, list, &count, 64);
      } else if (event.type == DestroyNotify) {
        for (int k = 0; k < count; k++) {
          if (list[k].id != event.xdestroywindow.window || list[k].gone) continue;
          list[k].gone = 1;
          printf("%s\n", list[k].title);
          fflush(stdout);
        }
      }
    }
    int left = 0;
    for (int k = 0; k < count; k++) left += !list[k].gone;
    if (count > 0 && left == 0) return 0;
    struct timespec at;
    clock_gettime(CLOCK_MONOTONIC, &at);
    long spent = (at.tv_sec - start.tv_sec) * 1000 + (at.tv_nsec - start.tv_nsec) / 1000000;
    if (spent > ms) return 1;
    // Wait for the next event on the connection, at most until the limit.
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(ConnectionNumber(d), &fds);
    struct timeval wait = {(ms - spent) / 1000, ((ms - spent) % 1000) * 1000};
    select(ConnectionNumber(d) + 1, &fds, NULL, NULL, &wait);
  }
}

// A window may go while it is being read: that is no failure here.
static int pixels(Display* d, int x, int y, int width, int height) {
  XImage* image = XGetImage(d, DefaultRootWindow(d), x, y, (unsigned)width, (unsigned)height, AllPlanes, ZPixmap);
  if (!image) return 1;
  const Visual* visual = DefaultVisual(d, DefaultScreen(d));
  const unsigned long masks[3] = {visual->red_mask, visual->green_mask, visual->blue_mask};
  for (int row = 0; row < height; row++)
    for (int column = 0; column < width; column++) {
      const unsigned long value = XGetPixel(image, column, row);
      for (int k = 0; k < 3; k++) {
        // Each channel scaled to eight bits from wherever its mask puts it.
        unsigned long mask = masks[k], channel = value & mask;
        while (mask && !(mask & 1)) mask >>= 1, channel >>= 1;
        printf("%02lx", mask ? channel * 255 / mask : 0);
      }
    }
  printf("\n");
  XDestroyImage(image);
  return 0;
}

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
  } else if (strcmp(argv[1], "closes") == 0 && argc == 3) {
    status = closes(d, atol(argv[2]));
  } else if (strcmp(argv[1], "pixels") == 0 && argc == 6) {
    status = pixels(d, atoi(argv[2]), atoi(argv[3]), atoi(argv[4]), atoi(argv[5]));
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
