#include "adventure/GameClients.h"

#include "adventure/CWndCutscene.h"
#include "adventure/CWndGame.h"
#include "adventure/CWndOptions.h"
#include "engine/ClientFactories.h"

// The options, game and cutscene clients add their factories here (ids 0, 1
// and 2); until all three are there the frame's clients phase fails.
void RegisterGameClients() {
  CWndOptions::Register();
  CWndGame::Register();
  CWndCutscene::Register();
}
