#include "adventure/GameClients.h"

#include "engine/ClientFactories.h"

// No client window is built yet: the options, game and cutscene clients add
// their factories here (ids 0, 1 and 2).
void RegisterGameClients() {}
