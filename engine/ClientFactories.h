#pragma once
#include <cstdint>
#include <functional>

class CMDClient;

// The table from which the game frame makes its three client windows (id 0
// options, 1 game, 2 cutscene). Each client registers its own factory from an
// explicit registration function that start-up (and tests) call before the
// frame's clients phase; a later registration of an id replaces the earlier.
using ClientFactory = std::function<CMDClient*()>;

void RegisterClientFactory(int32_t clientId, ClientFactory factory);
// The factory of an id; empty when none is registered.
ClientFactory FindClientFactory(int32_t clientId);
// Forgets every factory (tests).
void ClearClientFactories();
