/*
 * Routes window messages to the handlers of the frame's active client, unpacking the parameters on
 * the way. Most cases break out of the switch, so the default procedure runs after the handler and
 * supplies the result. Cases that return directly keep the message from it.
 */
#include "engine/WindowProc.h"

#include "engine/CMDClient.h"
#include "engine/CMDFrame.h"
#include "engine/WinMain.h"

namespace {
// Mouse and size messages pack two 16-bit values into lParam: the low word is x or the width, the
// high word y or the height.
int32_t X(intptr_t lParam) { return static_cast<int32_t>(plat::LowWord(static_cast<uintptr_t>(lParam))); }
int32_t Y(intptr_t lParam) { return static_cast<int32_t>(plat::HighWord(static_cast<uintptr_t>(lParam))); }
uint32_t W(uintptr_t wParam) { return static_cast<uint32_t>(wParam); }
}  // namespace

intptr_t WindowProc(plat::WindowId window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // The client is looked up afresh for each message, so a switch of the active client takes effect
  // with the next one.
  CMDFrame* frame = g_frame;
  CMDClient* c = frame ? frame->active : nullptr;
  // Covers messages that arrive before the frame exists or while no client is active.
  if (!c) return plat::DefWindowProc(window, message, wParam, lParam);
  switch (message) {
    case plat::kMsgCreate:
      // For this message lParam carries a pointer to the creation parameters, not a pair of
      // coordinates.
      c->OnCreate(reinterpret_cast<const plat::CreateParams*>(lParam));
      break;
    case plat::kMsgDestroy:
      c->OnDestroy();
      break;
    case plat::kMsgMove:
      c->OnMove(X(lParam), Y(lParam));
      break;
    case plat::kMsgSize:
      c->OnSize(W(wParam), X(lParam), Y(lParam));
      break;
    case plat::kMsgActivate:
      // As in Win32, the low word is the activation state, the high word the minimised flag, and
      // lParam the other window.
      c->OnWindowActivate(plat::LowWord(wParam), lParam, plat::HighWord(wParam));
      break;
    case plat::kMsgActivateApp:
      c->OnActivateApp(static_cast<int32_t>(wParam), static_cast<uint32_t>(lParam));
      break;
    case plat::kMsgSetCursor:
      // The game draws its own pointer; the system one stays hidden.
      return 1;
    case plat::kMsgDisplayChange:
      c->OnDisplayChange(W(wParam), X(lParam), Y(lParam));
      break;
    case plat::kMsgNcHitTest:
      // Every point counts as client area, so the default procedure never gets to report a border
      // or caption.
      return plat::kHitClient;
    case plat::kMsgNcMouseMove:
      c->OnNcMouseMove(W(wParam), X(lParam), Y(lParam));
      break;
    case plat::kMsgNcLButtonDown:
      c->OnNcLButtonDown(W(wParam), X(lParam), Y(lParam));
      break;
    case plat::kMsgNcLButtonUp:
      c->OnNcLButtonUp(W(wParam), X(lParam), Y(lParam));
      break;
    case plat::kMsgNcLButtonDblClk:
      c->OnNcLButtonDblClk(W(wParam), X(lParam), Y(lParam));
      break;
    case plat::kMsgNcRButtonDown:
      c->OnNcRButtonDown(W(wParam), X(lParam), Y(lParam));
      break;
    case plat::kMsgNcRButtonUp:
      c->OnNcRButtonUp(W(wParam), X(lParam), Y(lParam));
      break;
    case plat::kMsgNcRButtonDblClk:
      c->OnNcRButtonDblClk(W(wParam), X(lParam), Y(lParam));
      break;
    case plat::kMsgCommand:
      // The client's own result is returned, and the default procedure does not see the command.
      return c->OnCommand(W(wParam), lParam);
    case plat::kMsgSysCommand:
      // Win32 keeps the low four bits of a system command for itself. A caption drag arrives as
      // 0xF012 and has to be masked to 0xF010 to be recognised as a move.
      switch (wParam & 0xFFF0) {
        case plat::kSysSize:
        case plat::kSysMove:
        case plat::kSysMaximize:
        case plat::kSysScreenSave:
        case plat::kSysMonitorPower:
          // Swallowed here, so the window is not sized, moved or maximised this way, and neither
          // screen saver nor monitor power-down starts through the default procedure.
          return 1;
        default:
          // The client gets the command with its low bits still in place, and the default
          // procedure then carries it out.
          c->OnSysCommand(W(wParam), X(lParam), Y(lParam));
          break;
      }
      break;
    case plat::kMsgInitMenuPopup:
      // wParam is passed at full width because in Win32 it is the menu's handle.
      c->OnInitMenuPopup(wParam, X(lParam), Y(lParam));
      break;
    case plat::kMsgMouseMove:
      c->OnMouseMove(W(wParam), X(lParam), Y(lParam));
      break;
    case plat::kMsgLButtonDown:
      c->OnLButtonDown(W(wParam), X(lParam), Y(lParam));
      break;
    case plat::kMsgLButtonUp:
      c->OnLButtonUp(W(wParam), X(lParam), Y(lParam));
      break;
    case plat::kMsgLButtonDblClk:
      c->OnLButtonDblClk(W(wParam), X(lParam), Y(lParam));
      break;
    case plat::kMsgRButtonDown:
      c->OnRButtonDown(W(wParam), X(lParam), Y(lParam));
      break;
    case plat::kMsgRButtonUp:
      c->OnRButtonUp(W(wParam), X(lParam), Y(lParam));
      break;
    case plat::kMsgRButtonDblClk:
      c->OnRButtonDblClk(W(wParam), X(lParam), Y(lParam));
      break;
    case plat::kMsgEnterMenuLoop:
      c->OnEnterMenuLoop(static_cast<int32_t>(wParam));
      break;
    case plat::kMsgExitMenuLoop:
      c->OnExitMenuLoop(static_cast<int32_t>(wParam));
      break;
    case plat::kMsgEnterSizeMove:
      c->OnEnterSizeMove();
      break;
    case plat::kMsgExitSizeMove:
      c->OnExitSizeMove();
      break;
    default:
      // Messages without a case go straight to the default procedure.
      break;
  }
  return plat::DefWindowProc(window, message, wParam, lParam);
}
