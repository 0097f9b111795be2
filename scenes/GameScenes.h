#pragma once

// Puts every built scene into the game engine object's scene factory table.
// Start-up calls it before the game client starts the engine.
void RegisterGameScenes();
