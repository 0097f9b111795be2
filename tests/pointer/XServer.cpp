/*
 * Moves the pointer and reads the screen over a single Xlib connection. Open makes the connection
 * and hands it to an Impl, which the destructor closes and frees. Xlib may hold motion requests
 * back, so Sync has to follow them before a result is looked for.
 */
#include "tests/pointer/XServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

namespace xtest {

struct XServer::Impl {
  Display* dpy = nullptr;
};

std::unique_ptr<XServer> XServer::Open() {
  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) return nullptr;
  int event = 0, error = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(dpy, &event, &error, &major, &minor)) {
    XCloseDisplay(dpy);
    return nullptr;
  }
  auto* impl = new Impl;
  impl->dpy = dpy;
  return std::unique_ptr<XServer>(new XServer(impl));
}

XServer::~XServer() {
  XCloseDisplay(impl_->dpy);
  delete impl_;
}

// Screen -1 means the screen the pointer is on; the last 0 asks for no delay.
void XServer::MovePointerTo(int x, int y) { XTestFakeMotionEvent(impl_->dpy, -1, x, y, 0); }
void XServer::MovePointerBy(int dx, int dy) { XTestFakeRelativeMotionEvent(impl_->dpy, dx, dy, 0); }
void XServer::Sync() { XSync(impl_->dpy, False); }

std::optional<ScreenPoint> XServer::FindColour(uint32_t rgb) {
  Display* dpy = impl_->dpy;
  const Window root = DefaultRootWindow(dpy);
  XWindowAttributes attrs;
  XGetWindowAttributes(dpy, root, &attrs);
  XImage* img = XGetImage(dpy, root, 0, 0, static_cast<unsigned>(attrs.width), static_cast<unsigned>(attrs.height),
                          AllPlanes, ZPixmap);
  if (!img) return std::nullopt;
  std::optional<ScreenPoint> found;
  // Goes row by row, so the topmost match wins, then the leftmost.
  for (int y = 0; y < attrs.height && !found; ++y)
    for (int x = 0; x < attrs.width; ++x)
      if ((XGetPixel(img, x, y) & 0xFFFFFF) == rgb) {
        found = ScreenPoint{x, y};
        break;
      }
  XDestroyImage(img);
  return found;
}

bool XServer::PointerHidden() {
  XFixesCursorImage* c = XFixesGetCursorImage(impl_->dpy);
  if (!c) return false;
  bool clear = true;
  // The top byte of each ARGB value is alpha; one nonzero alpha makes the pointer visible.
  for (int i = 0; i < c->width * c->height; ++i)
    if ((c->pixels[i] >> 24) & 0xFF) clear = false;
  XFree(c);
  return clear;
}

}  // namespace xtest
