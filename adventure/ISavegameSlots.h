#pragma once

// The options client's savegame slots, as the scene switch's autosave uses
// them.
class ISavegameSlots {
 public:
  virtual ~ISavegameSlots() = default;
  // Writes the running game into the current slot; 1/0.
  virtual int SaveToSlot() = 0;
};
