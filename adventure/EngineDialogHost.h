#pragma once
#include "adventure/IDialogHost.h"

class CGameEngine;

// The game engine object as its dialogue controls see it. The explicit marks
// of the input and cursor switches live here: the engine's switches record
// them through MarkInput and MarkCursor.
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
  int32_t GetInputMark() override { return inputMark_; }
  int32_t GetCursorMark() override { return cursorMark_; }
  void ClearInputMark() override { inputMark_ = 0; }
  void ClearCursorMark() override { cursorMark_ = 0; }
  void MarkInput() { inputMark_ = 1; }
  void MarkCursor() { cursorMark_ = 1; }
  CActionControl* GetActionControl() override;
  int32_t GetScrollX() override;
  int32_t PostDialogEvent(const DialogLineState& line, int32_t kind, int32_t control) override;
  const IResourcePathBuilder* GetResourcePaths() override;

 private:
  CGameEngine* engine_;
  int32_t inputMark_ = 0;
  int32_t cursorMark_ = 0;
};

// Gives the engine's two dialogue controls what they work with: the frame's
// dialogue engine, this engine as their host, their template fonts (the
// frame's fonts 1 and 2) and the cursor; the second one is the secondary.
void SetUpDialogControls(CGameEngine& engine);
