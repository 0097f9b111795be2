#pragma once

class CStateMachine;
class ISceneEngine;
class IGamePointer;
class ISavegameSlots;
class ISceneFrame;
class ISoundCategories;
class IInputFlush;
class IDialogControls;
class ICheatCheck;

// What the scene manager and the scenes reach outside themselves. Each
// pointer may be null: the service is then skipped.
struct SceneServices {
  CStateMachine* state = nullptr;
  ISceneEngine* engine = nullptr;
  IGamePointer* pointer = nullptr;
  ISavegameSlots* slots = nullptr;
  ISceneFrame* frame = nullptr;
  ISoundCategories* sound = nullptr;
  IInputFlush* input = nullptr;
  IDialogControls* dialog = nullptr;
  ICheatCheck* cheats = nullptr;
};
