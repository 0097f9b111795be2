/*
 * Chooses one animation per frame from sets indexed by kind and keyed by facing, and draws it in
 * the character's place. RequestAction records what the character should do, KindForAction turns
 * action, mood and facing into a kind, and Lookup finds the animation, mirrored or from a fallback
 * kind if need be. Update ties these together: it turns the character step by step, draws shadow
 * and body, then ends actions 1 to 5 when they are through. The path is owned and deleted here;
 * the animations are not.
 */
#include "adventure/CCharacterAnim.h"

#include "adventure/CPath.h"
#include "engine/CFXMask.h"

namespace {

// The kind tried when a kind has no animation for a facing (nor its mirror).
int32_t FallbackKind(int32_t animKind) {
  // Each fallback is a lower kind or none, so the loop in Lookup comes to an end: 15 leads to 14,
  // then 12, then CHAR_KIND_NONE.
  switch (animKind) {
    case 9: return 8;
    case 10: return 0;
    case 13:
    case 14: return 12;
    case 15: return 14;
    case 17:
    case 18: return 16;
    case 19: return 18;
    default: return CHAR_KIND_NONE;
  }
}

// Facings straight towards or away from the viewer have no mirror image.
int32_t MirrorFacing(int32_t facing) {
  if (facing == 0 || facing == 180) return -1;
  return 360 - facing;
}

}  // namespace

CCharacterAnim::CCharacterAnim() : CAnimation(CATEGORY_ELEMENT, KIND_CHARACTER), path(new CPath) {
  destinationX = x;
  destinationY = y;
}

CCharacterAnim::~CCharacterAnim() {
  delete path;
  path = nullptr;
  for (auto& set : sets) set.clear();
  stepSounds1.clear();
  stepSounds2.clear();
}

int32_t CCharacterAnim::HitTest(int32_t, int32_t, int32_t) { return 0; }

// Rounds to the nearest step and wraps: 350 gives (350 + 22) / 45 * 45 = 360, returned as 0, while
// -30 becomes 330 and then 315.
int32_t CCharacterAnim::NormalizeFacing(int32_t degrees) {
  int32_t d = degrees % 360;
  if (d < 0) d += 360;
  d = (d + 22) / 45 * 45;
  return d == 360 ? 0 : d;
}

// Takes the shorter way round: from 315 to 45 the difference is 90, so the next facing is 360,
// wrapped to 0. An exact half turn counts down, from 0 to 315.
int32_t CCharacterAnim::StepFacing(int32_t from, int32_t to) {
  const int32_t diff = ((to - from) % 360 + 360) % 360;
  if (diff == 0) return from;
  const int32_t next = diff < 180 ? from + 45 : from - 45;
  return (next % 360 + 360) % 360;
}

void CCharacterAnim::NormalizeFacings() {
  facing = NormalizeFacing(facing);
  targetFacing = NormalizeFacing(targetFacing);
}

int32_t CCharacterAnim::AddToSet(int32_t set, int32_t atFacing, CAnimation* anim) {
  // Missing archive data leave fetched animations null; such a facing simply
  // has no animation.
  if (!anim || set < 0 || set >= CHAR_KIND_COUNT) return 0;
  anim->SetTransparent(colorKeyed);
  // emplace keeps the first animation stored for a facing; a later one is ignored, though the call
  // still returns 1. Facings that round to the same step collide, such as 40 and 50.
  sets[static_cast<size_t>(set)].emplace(NormalizeFacing(atFacing), anim);
  return 1;
}

int32_t CCharacterAnim::AddStepSound1(int32_t floorType, CSoundFX* sound) {
  if (!sound) return 0;
  stepSounds1.emplace(floorType, sound);
  return 1;
}

int32_t CCharacterAnim::AddStepSound2(int32_t floorType, CSoundFX* sound) {
  if (!sound) return 0;
  stepSounds2.emplace(floorType, sound);
  return 1;
}

int32_t CCharacterAnim::KindForAction() const {
  const bool turning = facing != targetFacing;
  const int32_t turnOrStand = turning ? CHAR_KIND_TURN : CHAR_KIND_STAND;
  switch (action) {
    case 0:
      switch (mood) {
        case 0: return CHAR_KIND_STAND;
        case 1: return CHAR_KIND_STAND_MOOD1;
        case 2: return CHAR_KIND_STAND_MOOD2;
        case 3: return CHAR_KIND_STAND_MOOD3;
        default: return turnOrStand;
      }
    case 1: return turnOrStand;
    case 3:
    case 4:
    case 5: return turning ? CHAR_KIND_TURN : CHAR_KIND_ACTION3 + (action - 3);
    case 6: return CHAR_KIND_ACTION6;
    case 7: return CHAR_KIND_ACTION7;
    case 8:
      // A mood outside 0 to 3 falls through to action 9, fails the same test there and ends as
      // plain standing.
      if (mood >= 0 && mood <= 3) return CHAR_KIND_ACTION8_MOOD0 + mood;
      [[fallthrough]];
    case 9:
      if (mood >= 0 && mood <= 3) return CHAR_KIND_ACTION9_MOOD0 + mood;
      return CHAR_KIND_STAND;
    default: return CHAR_KIND_STAND;
  }
}

int32_t CCharacterAnim::RequestAction(int32_t request) {
  NormalizeFacings();
  switch (request) {
    case 0:
      actionDone = 1;
      action = 0;
      animKind = KindForAction();
      return 1;
    case 1:
      // A turn to the facing already held is done at once and leaves the current action as it is.
      if (facing == targetFacing) {
        actionDone = 1;
        return 1;
      }
      break;
    case 2:
      // A walk ends at once: nothing moves.
      actionDone = 1;
      return 1;
    default:
      if (request < 3 || request > 9) return 0;
      break;
  }
  RestartFrameTimer();
  actionDone = 0;
  action = request;
  animKind = KindForAction();
  return 1;
}

int32_t CCharacterAnim::SetMood(int32_t newMood) {
  mood = newMood;
  return 1;
}

int32_t CCharacterAnim::SetShadow(int32_t on) {
  shadow = on;
  return 1;
}

int32_t CCharacterAnim::SaveAction() {
  savedAction = action;
  savedMood = mood;
  return 1;
}

int32_t CCharacterAnim::RestoreAction() {
  if (action == 2) return 1;
  // The mood goes first because RequestAction derives the animation kind from it.
  mood = savedMood;
  return RequestAction(savedAction);
}

int32_t CCharacterAnim::SetPosition(int32_t nx, int32_t ny) {
  // The path may change both coordinates through the pointers, so the depth below is taken at the
  // stored x and y.
  path->PassPosition(&nx, &ny);
  CSprite::SetPosition(nx, ny);
  depth = path->DepthAt(x, y);
  return 1;
}

int32_t CCharacterAnim::SetScaleMap(CFXMask* map) {
  path->SetMask(map);
  int32_t px = x;
  int32_t py = y;
  path->PassPosition(&px, &py);
  CSprite::SetScaleMap(map);
  depth = path->DepthAt(x, y);
  for (auto& set : sets) {
    for (auto& [key, anim] : set) {
      anim->SetScaleMap(map);
      if (!map) anim->SetPosition(x, y);
    }
  }
  return 1;
}

int32_t CCharacterAnim::SetFrameRate(uint8_t fps) {
  CAnimation::SetFrameRate(fps);
  path->SetFrameRate(fps);
  return 1;
}

CAnimation* CCharacterAnim::Lookup(int32_t wanted, int32_t atFacing, int32_t* mirrored) const {
  *mirrored = 0;
  for (int32_t k = wanted; k >= 0 && k < CHAR_KIND_COUNT; k = FallbackKind(k)) {
    const AnimationSet& set = sets[static_cast<size_t>(k)];
    auto it = set.find(atFacing);
    if (it != set.end()) return it->second;
    // The mirror image of the same kind comes before a fallback kind: facing 45 tries 315 first.
    const int32_t other = MirrorFacing(atFacing);
    if (other >= 0) {
      it = set.find(other);
      if (it != set.end()) {
        *mirrored = 1;
        return it->second;
      }
    }
  }
  return nullptr;
}

uint32_t CCharacterAnim::ZoneMaskBits() const {
  const CFXMask* mask = path->GetMask();
  if (!mask) return 0;
  return mask->ZoneMaskBits(x, y);
}

void CCharacterAnim::Place(CAnimation* anim, int32_t placedKind, int32_t mirrored) {
  anim->SetPosition(x, y);
  anim->SetScalePercent(100.0f, 1);
  anim->SetHotspot(hotspotX, hotspotY);
  anim->SetFrameRate(frameRate);
  anim->world = world;
  anim->SetVisible(visible, 1);
  anim->mirror = mirrored;
  const bool blink = placedKind == CHAR_KIND_STAND || (placedKind >= CHAR_KIND_ACTION9_MOOD0 && placedKind <= 19);
  anim->SetMode(blink ? ANIM_MODE_BLINK : ANIM_MODE_ALL);
  // Kinds 4 to 6 play once, because Update waits for finished before it ends their actions.
  const bool once = placedKind >= CHAR_KIND_ACTION3 && placedKind <= CHAR_KIND_ACTION5;
  anim->SetPlayCount(once ? 1 : 0);
}

int32_t CCharacterAnim::Update(CQelDraw* draw, CQelSound*) {
  NormalizeFacings();
  if (!visible) return 1;
  // Facing moves only when a frame is due, so a turn from 0 to 90 takes two due frames: 45, then
  // 90.
  if (IsFrameDue()) {
    animKind = KindForAction();
    if (animKind == CHAR_KIND_TURN) facing = StepFacing(facing, targetFacing);
  }
  int32_t mirrored = 0;
  current = Lookup(animKind, facing, &mirrored);
  if (current) {
    int32_t shadowMirrored = 0;
    CAnimation* shadowAnim = Lookup(CHAR_KIND_SHADOW, facing, &shadowMirrored);
    Place(current, animKind, mirrored);
    const bool drawShadow = shadow && shadowAnim && shadowAnim != current;
    if (drawShadow) Place(shadowAnim, CHAR_KIND_SHADOW, shadowMirrored);
    if (!previous) {
      current->SetPlayState(ANIM_PLAYING);
    } else if (previous != current) {
      previous->SetPlayState(ANIM_STOPPED);
      current->SetPlayState(ANIM_PLAYING);
    }
    const uint32_t bits = ZoneMaskBits();
    // Shadow and body share the mask bits of the character's position. The shadow is drawn first
    // so that the body covers it.
    if (drawShadow) {
      shadowAnim->SetFrame(1);
      shadowAnim->SetMaskBits(bits);
      shadowAnim->SetMaskEnabled(bits != 0);
      shadowAnim->Draw(draw);
    }
    current->SetMaskBits(bits);
    current->SetMaskEnabled(bits != 0);
    current->Draw(draw);
  }
  // Missing animations must not stall an action that scenes wait for: an
  // action without an animation counts as played.
  if (!actionDone && action >= 1 && action <= 5) {
    // Actions 1 and 2 need only the right facing; 3 to 5 also wait for the animation to finish.
    // Actions 6 to 9 stay until another request.
    const bool played = action < 3 || !current || current->finished;
    if (played && facing == targetFacing) RequestAction(0);
  }
  if (current) previous = current;
  return 1;
}
