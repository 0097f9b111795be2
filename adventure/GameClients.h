#pragma once

// Puts the game's three client windows (options, game, cutscene) into the
// frame's client factory table. Start-up calls it before the frame's clients
// phase; until a client is built, its id has no factory and the clients
// phase fails.
void RegisterGameClients();
