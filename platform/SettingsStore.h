#pragma once
// The user settings that the game once kept in the registry: one plain text
// file per key, "<config folder>/<key without its leading Software\>.conf"
// (so "Software\Wendmarch\Feldharrow" is "Wendmarch/Feldharrow.conf"). The
// config folder is BROKEL_CONFIG, else $XDG_CONFIG_HOME, else ~/.config.
// Lines are "Name=value"; names match without regard to case; numbers are
// decimal or 0x-hex; '#' starts a comment. A commit rewrites the whole file
// atomically and keeps every line it did not change, comments and values the
// game never writes included.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace plat {

class SettingsStore {
 public:
  // Opens the key's file; a missing file is an empty store. False when the
  // file exists but cannot be read or is not text.
  bool Open(const std::string& keyPath);
  bool IsOpen() const { return open_; }
  // Empty when the value is missing or not a number (negative decimals are
  // taken as their 32-bit two's complement, as a stored DWORD would be).
  std::optional<uint32_t> GetU32(const std::string& name) const;
  // The value text cut to `cap` bytes; empty optional when missing.
  std::optional<std::string> GetString(const std::string& name, size_t cap = 1023) const;
  void SetU32(const std::string& name, uint32_t value);
  // Writes the whole file atomically; false (and the old file kept) on any
  // failure.
  bool Commit();
  void Close();

  const std::string& FilePath() const { return path_; }
  static std::string ConfigFolder();
  static std::string FileFor(const std::string& keyPath);
  // Parses settings text into the store (what Open does with the file's
  // bytes); false when it is not text. For the fuzz target and tests.
  bool Parse(const std::string& text);
  std::string Serialise() const;

  // Test hooks: make the next opens or commits fail.
  static void InjectFailures(bool openFails, bool commitFails);

 private:
  struct Line {
    std::string text;   // the line as read (kept when unchanged)
    std::string name;   // empty for comments and other lines
    std::string value;
  };
  Line* Find(const std::string& name);
  const Line* Find(const std::string& name) const;

  std::vector<Line> lines_;
  std::string path_;
  bool open_ = false;
};

}  // namespace plat
