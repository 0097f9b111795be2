#pragma once
#include <cstdint>

#include "engine/ObjectId.h"

class CActionControl;
class CCharacterAnim;
class CContainer;
class CObject;
class IResourcePathBuilder;
struct DialogLineState;

// What a dialogue control needs of the game engine object: the scene's
// objects and the hero, the input and cursor switches with their explicit
// marks, the action selector and camera for the hover label, the scene
// manager for its dialogue-event records, and where the voice archives lie.
class IDialogHost {
 public:
  virtual ~IDialogHost() = default;
  virtual CObject* FindObject(ObjectId id) = 0;
  virtual CContainer* FindContainerOf(ObjectId id) = 0;
  virtual CCharacterAnim* GetHero() = 0;

  // A non-zero mark records that the caller chose the setting on purpose.
  virtual void SetUserInputEnabled(int32_t enable, int32_t mark) = 0;
  virtual void ShowCursor(int32_t show, int32_t mark) = 0;
  virtual int32_t IsUserInputEnabled() = 0;
  virtual int32_t IsCursorShown() = 0;
  virtual int32_t GetInputMark() = 0;
  virtual int32_t GetCursorMark() = 0;
  virtual void ClearInputMark() = 0;
  virtual void ClearCursorMark() = 0;

  // The action selector; it is open while it has a target.
  virtual CActionControl* GetActionControl() = 0;
  virtual int32_t GetScrollX() = 0;

  // Hands a record to the current scene's dialogue worker; 0 when the scene
  // did not queue it (no scene, paused, or its dialogue worker has ended), so
  // no answer will come.
  virtual int32_t PostDialogEvent(const DialogLineState& line, int32_t kind, int32_t control) = 0;

  virtual const IResourcePathBuilder* GetResourcePaths() = 0;
};
