#pragma once
#include "adventure/IDialogHost.h"

class CGameEngine;

// The game engine object as its dialogue controls see it.
class EngineDialogHost final : public IDialogHost {
 public:
  explicit EngineDialogHost(CGameEngine* engine) : engine_(engine) {}

  CObject* FindObject(ObjectId id) override;
  CContainer* FindContainerOf(ObjectId id) override;
  CCharacterAnim* GetHero() override;
  void SetUserInputEnabled(int32_t enable, int32_t mark) override;
  void ShowCursor(int32_t show, int32_t mark) override;
  int32_t IsUserInputEnabled() override;
  int32_t IsCursorShown() override;
  int32_t GetInputMark() override;
  int32_t GetCursorMark() override;
  void ClearInputMark() override;
  void ClearCursorMark() override;
  CActionControl* GetActionControl() override;
  int32_t GetScrollX() override;
  int32_t PostDialogEvent(const DialogLineState& line, int32_t kind, int32_t control) override;
  const IResourcePathBuilder* GetResourcePaths() override;

 private:
  CGameEngine* engine_;
};

// Gives the engine's two dialogue controls what they work with: the frame's
// dialogue engine, this engine as their host, their template fonts (the
// frame's fonts 1 and 2) and the cursor; the second one is the secondary.
void SetUpDialogControls(CGameEngine& engine);
