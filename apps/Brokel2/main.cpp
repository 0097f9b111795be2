// The game program: the builders of the live objects, the clients and the
// scenes go into their tables, then WinMain runs the game frame on the
// backend's game thread.
#include "adventure/AllBuilders.h"
#include "adventure/CHarfellFrame.h"
#include "adventure/GameClients.h"
#include "engine/WinMain.h"
#include "platform/Backend.h"
#include "platform/Termination.h"
#include "scenes/GameScenes.h"

int main() {
  // Before any thread starts: they all leave the two signals to the watcher.
  plat::CloseOnTermination closeOnSignal;
  RegisterAllBuilders();
  RegisterGameClients();
  RegisterGameScenes();
  FrameFactory factory;
  factory.create = [] { return static_cast<CMDFrame*>(new CHarfellFrame); };
  factory.resetProgress = [](CMDFrame* frame) { static_cast<CHarfellFrame*>(frame)->SetGameProgress(0); };
  return plat::GetBackend().Run([&] { return WinMain(factory, nullptr, 0, "", 1); });
}
