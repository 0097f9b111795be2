#pragma once
#include <array>
#include <cstdint>
#include <map>

#include "engine/CAnimation.h"

class CFXMask;
class CPath;
class CQelDraw;
class CQelSound;
class CSoundFX;

// Animation kinds of a character (the index of its animation sets).
enum CharacterAnimKind : int32_t {
  CHAR_KIND_STAND = 0,
  CHAR_KIND_TURN = 1,
  CHAR_KIND_WALK = 2,
  CHAR_KIND_SHADOW = 3,
  CHAR_KIND_ACTION3 = 4,
  CHAR_KIND_ACTION4 = 5,
  CHAR_KIND_ACTION5 = 6,
  CHAR_KIND_STAND_MOOD1 = 7,
  CHAR_KIND_STAND_MOOD2 = 8,
  CHAR_KIND_STAND_MOOD3 = 9,
  CHAR_KIND_ACTION6 = 10,
  CHAR_KIND_ACTION7 = 11,
  CHAR_KIND_ACTION8_MOOD0 = 12,
  CHAR_KIND_ACTION9_MOOD0 = 16,
  CHAR_KIND_COUNT = 20,
  CHAR_KIND_NONE = -1,
};

// A character made of many animations: one per animation kind and facing (0
// to 315 in steps of 45). Each frame it shows the animation for its action,
// facing and mood at its own position, masked by the location's depth zones,
// over its shadow, and ends finished actions. The animations are borrowed
// from the resource group that built them; the character's own frames are
// never drawn.
class CCharacterAnim : public CAnimation {
 public:
  using AnimationSet = std::map<int32_t, CAnimation*>;
  using StepSoundSet = std::map<int32_t, CSoundFX*>;

  CCharacterAnim();
  ~CCharacterAnim() override;

  int32_t HitTest(int32_t x, int32_t y, int32_t exact) override;
  int32_t SetPosition(int32_t x, int32_t y) override;
  int32_t SetScaleMap(CFXMask* map) override;
  int32_t SetFrameRate(uint8_t fps) override;

  int32_t AddStand(int32_t facing, CAnimation* anim) { return AddToSet(0, facing, anim); }
  int32_t AddTurn(int32_t facing, CAnimation* anim) { return AddToSet(1, facing, anim); }
  int32_t AddWalk(int32_t facing, CAnimation* anim) { return AddToSet(2, facing, anim); }
  int32_t AddShadow(int32_t facing, CAnimation* anim) { return AddToSet(3, facing, anim); }
  int32_t AddAction3(int32_t facing, CAnimation* anim) { return AddToSet(4, facing, anim); }
  int32_t AddAction4(int32_t facing, CAnimation* anim) { return AddToSet(5, facing, anim); }
  int32_t AddAction5(int32_t facing, CAnimation* anim) { return AddToSet(6, facing, anim); }
  int32_t AddStandMood1(int32_t facing, CAnimation* anim) { return AddToSet(7, facing, anim); }
  int32_t AddStandMood2(int32_t facing, CAnimation* anim) { return AddToSet(8, facing, anim); }
  int32_t AddStandMood3(int32_t facing, CAnimation* anim) { return AddToSet(9, facing, anim); }
  int32_t AddAction6(int32_t facing, CAnimation* anim) { return AddToSet(10, facing, anim); }
  int32_t AddAction7(int32_t facing, CAnimation* anim) { return AddToSet(11, facing, anim); }
  int32_t AddAction8Mood0(int32_t facing, CAnimation* anim) { return AddToSet(12, facing, anim); }
  int32_t AddAction8Mood1(int32_t facing, CAnimation* anim) { return AddToSet(13, facing, anim); }
  int32_t AddAction8Mood2(int32_t facing, CAnimation* anim) { return AddToSet(14, facing, anim); }
  int32_t AddAction8Mood3(int32_t facing, CAnimation* anim) { return AddToSet(15, facing, anim); }
  int32_t AddAction9Mood0(int32_t facing, CAnimation* anim) { return AddToSet(16, facing, anim); }
  int32_t AddAction9Mood1(int32_t facing, CAnimation* anim) { return AddToSet(17, facing, anim); }
  int32_t AddAction9Mood2(int32_t facing, CAnimation* anim) { return AddToSet(18, facing, anim); }
  int32_t AddAction9Mood3(int32_t facing, CAnimation* anim) { return AddToSet(19, facing, anim); }
  int32_t AddStepSound1(int32_t floorType, CSoundFX* sound);
  int32_t AddStepSound2(int32_t floorType, CSoundFX* sound);

  int32_t RequestAction(int32_t request);
  int32_t SetMood(int32_t newMood);
  int32_t SetShadow(int32_t on);
  int32_t SaveAction();
  int32_t RestoreAction();

  // The per-frame step: picks, places and draws the animation for the current
  // action, facing and mood, and ends finished actions. Nothing while hidden.
  using CAnimation::Update;
  int32_t Update(CQelDraw* draw, CQelSound* sound);

  // The animation kind an action takes with the current facing and mood.
  int32_t KindForAction() const;
  // The animation for (kind, facing): the facing's own, else its mirror facing
  // drawn mirrored, else the kind's fallback; null when none is found.
  CAnimation* Lookup(int32_t animKind, int32_t atFacing, int32_t* mirrored) const;
  // A facing in whole 45-degree steps within 0..315.
  static int32_t NormalizeFacing(int32_t degrees);
  // The facing one 45-degree step from `from` towards `to`.
  static int32_t StepFacing(int32_t from, int32_t to);
  // Mask bits of the depth zones that hold the character's position.
  uint32_t ZoneMaskBits() const;

  std::array<AnimationSet, CHAR_KIND_COUNT> sets;
  StepSoundSet stepSounds1;
  StepSoundSet stepSounds2;
  int32_t action = 0;
  int32_t animKind = 0;
  int32_t mood = 0;
  int32_t destinationX = 0;
  int32_t destinationY = 0;
  // The path's depth at the position (its value without a mask until then).
  float depth = 96.0f;
  int32_t routeActive = 1;
  // Written directly by the engine and the scenes; every read normalises it
  // first, so a facing off the 45-degree grid can never stall a turn.
  int32_t facing = 0;
  int32_t targetFacing = 0;
  CAnimation* previous = nullptr;
  CAnimation* current = nullptr;
  CSoundFX* currentStepSound = nullptr;
  int32_t actionDone = 1;
  CPath* path = nullptr;
  int32_t facingLocked = 0;
  int32_t shadow = 1;
  int32_t savedAction = 0;
  int32_t savedMood = 0;

 private:
  int32_t AddToSet(int32_t set, int32_t atFacing, CAnimation* anim);
  void NormalizeFacings();
  void Place(CAnimation* anim, int32_t animKind, int32_t mirrored);
};
