#pragma once
// The X server side of the pointer tests, kept apart so that Xlib's macros
// meet no other header.
#include <cstdint>
#include <memory>
#include <optional>

namespace xtest {

struct ScreenPoint {
  int x = 0, y = 0;
};

class XServer {
 public:
  // Null when there is no display or no XTest extension.
  static std::unique_ptr<XServer> Open();
  ~XServer();

  void MovePointerTo(int x, int y);
  void MovePointerBy(int dx, int dy);
  void Sync();
  // Top-left of the first pixel of this colour (0xRRGGBB) on the screen.
  std::optional<ScreenPoint> FindColour(uint32_t rgb);
  // Whether the pointer image the server shows is fully transparent.
  bool PointerHidden();

 private:
  struct Impl;
  explicit XServer(Impl* impl) : impl_(impl) {}
  Impl* impl_;
};

}  // namespace xtest
