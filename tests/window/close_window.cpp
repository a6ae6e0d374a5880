// Asks the window with a given title to close, the way a window manager's close button does:
// a WM_DELETE_WINDOW message. Exits 0 once sent, 1 when no such window exists.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>

namespace {

// Searches depth first, testing a window's own title before its children, and returns the first
// exact match. A result of 0 means no match under this window, or that its children could not be
// queried.
Window findByTitle(Display* display, Window under, const char* title) {
  char* name = nullptr;
  if (XFetchName(display, under, &name) && name) {
    bool match = std::strcmp(name, title) == 0;
    // Xlib allocated the name, so it is released before either way out.
    XFree(name);
    if (match) return under;
  }
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, under, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i)
    found = findByTitle(display, children[i], title);
  if (children) XFree(children);
  return found;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: close_window TITLE\n");
    // Wrong usage gets its own exit code, apart from the 1 for a missing display or window.
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "close_window: no display\n");
    return 1;
  }
  Window target = findByTitle(display, DefaultRootWindow(display), argv[1]);
  if (!target) {
    std::fprintf(stderr, "close_window: no window titled %s\n", argv[1]);
    XCloseDisplay(display);
    return 1;
  }
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = target;
  message.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  // Format 32 means the payload is read as longs, hence data.l below.
  message.xclient.format = 32;
  message.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  message.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window.
  XSendEvent(display, target, False, NoEventMask, &message);
  XFlush(display);
  XCloseDisplay(display);
  return 0;
}
