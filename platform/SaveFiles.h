#pragma once
// Where the game may keep the files it writes for the player (savegames),
// and the file operations their slots need beyond reading and atomic writes.
#include <string>

namespace plat {

// The user's data folder: BROKEL_DATA when set, else $XDG_DATA_HOME (when
// absolute), else ~/.local/share; empty when none can be named.
std::string UserDataFolder();

// Makes the folder when missing and tries to create (and remove) a file in
// it: true only when files can be written there.
bool CanWriteIn(const std::string& folder);

// Renames a file to a name of its own beside it ("<name>.damaged", then
// "<name>.damaged-2", ...) so that nothing written later replaces it. The
// new host path, or empty when it could not be renamed.
std::string KeepAside(const std::string& path);

}  // namespace plat
