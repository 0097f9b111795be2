/*
 * Forwards a dialogue control's questions and switches to the game engine, and equips both
 * controls with what they work with. Each call reads the engine's members afresh, so a cursor,
 * frame or script manager set later is picked up without a new host. The engine pointer is not
 * owned and must outlive every host made from it.
 */
#include "adventure/EngineDialogHost.h"

#include <initializer_list>
#include <memory>

#include "adventure/CDialogControl.h"
#include "adventure/CGameEngine.h"
#include "adventure/CHarfellFrame.h"
#include "adventure/CScriptManager.h"
#include "engine/CCursor.h"

CObject* EngineDialogHost::FindObject(ObjectId id) { return engine_->FindObject(id); }

CContainer* EngineDialogHost::FindContainerOf(ObjectId id) { return engine_->FindContainerOf(id); }

CCharacterAnim* EngineDialogHost::GetHero() { return engine_->hero; }

void EngineDialogHost::SetUserInputEnabled(int32_t enable, int32_t mark) { engine_->SetUserInputEnabled(enable, mark); }
void EngineDialogHost::ShowCursor(int32_t show, int32_t mark) { engine_->ShowCursor(show, mark); }
int32_t EngineDialogHost::GetInputMark() { return engine_->inputMark; }
int32_t EngineDialogHost::GetCursorMark() { return engine_->cursorMark; }
void EngineDialogHost::ClearInputMark() { engine_->inputMark = 0; }
void EngineDialogHost::ClearCursorMark() { engine_->cursorMark = 0; }

int32_t EngineDialogHost::IsUserInputEnabled() { return engine_->userInputEnabled; }
// An engine without a cursor object counts as showing one.
int32_t EngineDialogHost::IsCursorShown() { return engine_->cursor ? engine_->cursor->visible : 1; }
CActionControl* EngineDialogHost::GetActionControl() { return engine_->actionControl; }
int32_t EngineDialogHost::GetScrollX() { return engine_->scrollX; }

int32_t EngineDialogHost::PostDialogEvent(const DialogLineState& line, int32_t kind, int32_t control) {
  return engine_->scripts ? engine_->scripts->QueueDialogEvent(line, kind, control) : 0;
}

const IResourcePathBuilder* EngineDialogHost::GetResourcePaths() {
  return engine_->frame ? engine_->frame->GetResourcePaths() : nullptr;
}

void SetUpDialogControls(CGameEngine& engine) {
  // The casts give null for a control that is absent or of another type. The order matters, since
  // the position selects the font.
  const std::initializer_list<CDialogControl*> controls = {dynamic_cast<CDialogControl*>(engine.mainDialog), dynamic_cast<CDialogControl*>(engine.secondaryDialog)};
  int index = 0;
  for (CDialogControl* d : controls) {
    // Counted before the null test, so the secondary control still gets font 2 when the main one
    // is absent.
    ++index;
    if (!d) continue;
    CHarfellFrame* frame = engine.frame;
    d->SetDialogEngine(frame ? frame->dialogEngine : nullptr);
    d->AdoptHost(std::make_unique<EngineDialogHost>(&engine));
    d->SetTemplateFont(frame ? frame->fonts[index] : nullptr);
    d->SetCursor(frame ? frame->cursor : nullptr);
  }
  // Runs as a second pass, once each control present has its engine, host, template font and
  // cursor.
  for (CDialogControl* d : controls)
    if (d) d->SetupFonts();
  if (auto* secondary = dynamic_cast<CDialogControl*>(engine.secondaryDialog)) secondary->SetSecondary(1);
}
