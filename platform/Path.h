#pragma once
// The one place where the game's paths meet the host's. The game names its
// files the way it always did ("..\Resources\K38.KRF"): relative paths are
// taken from the folder of the game's executable (BROKEL_HOME overrides it),
// backslashes separate components, and each component is matched against the
// disc exactly first, then without regard to case.
#include <string>
#include <vector>

namespace plat {

// Folder of the running executable, or BROKEL_HOME when set; no trailing slash.
std::string BaseFolder();
// The real folder of the running executable, whatever the environment says;
// no trailing slash ("/" for the root).
std::string ExecutableFolder();

// Host path for a game path or a host path. Components that exist are replaced
// by their on-disk spelling; the first component that matches nothing and all
// after it are kept as given (so the result also names files to be created).
std::string ResolvePath(const std::string& path);

// The components of a '/'-separated path with "." dropped and ".." taking
// away the component before it (never climbing above the start).
std::vector<std::string> SplitComponents(const std::string& path);

// A path typed on a command line: relative paths are taken from the working
// directory (not from the base folder, as game paths are).
std::string CommandLinePath(const std::string& path);

// Finds `name` in `folder` exactly, else case-insensitively (the first match in
// byte order of the entries); empty when absent.
std::string FindEntryNoCase(const std::string& folder, const std::string& name);

// Regular files of a folder (names only, sorted); empty when the folder cannot
// be read.
std::vector<std::string> ListRegularFiles(const std::string& folder);

// Creates a folder; an existing folder is success.
bool EnsureDirectory(const std::string& path);

bool IsRegularFile(const std::string& path);
bool IsDirectory(const std::string& path);

// ASCII upper-casing, the only case mapping used for file names.
std::string UpperAscii(std::string s);

}  // namespace plat
