/*
 * Sets up one place in two states, chosen by a state variable that is read here but never written.
 * Start loads the archive, builds the character from seven looks in a container and lays two click
 * regions over the wall pictures. Enter then hides the pictures of the other state and picks the
 * dialogue to match. Clicks and frames go to the drumlet rules with the pointer position and that
 * variable, and the rules decide whether the wall opens or the cursor changes. The dialogue
 * callbacks turn the hero and swap the items.
 */
#include "scenes/CDrumletsPlace.h"

#include "adventure/CDialogEngine.h"
#include "adventure/CGameEngine.h"
#include "engine/CAnimation.h"
#include "engine/CContainer.h"
#include "scenes/rules/DrumletRules.h"

using namespace drumlet_rules;

namespace {

constexpr StateVarId kWallBuilt = 0x10A01;
constexpr ItemId kStartItem = 0xA2201;
constexpr ItemId kBrickPrize = 0xA2A01;
constexpr MusicId kMusic = 0xC000F;

constexpr ObjectId kDrumlet = 0x100091;
constexpr ObjectId kFirstLook = 0x20901;
constexpr DataId kFirstLookData = 0x80901;
constexpr int kLooks = 7;
constexpr ObjectId kMainLook = 0x20902;
constexpr ObjectId kStandingLook = 0x20905;
constexpr ObjectId kBrokenWall = 0x10901, kRubble = 0x10902, kRepairedWall = 0x10903;
constexpr ObjectId kLeftRegion = 0xE0901, kRightRegion = 0xE0902;

constexpr int32_t kBeforeLine = 443, kAfterLine = 455;

}  // namespace

int CDrumletsPlace::Start() {
  if (Engine()) Engine()->LoadSceneArchive("K09", GetDisc());
  // Object and data ids run in step, so i = 6 pairs 0x80907 with 0x20907. A new look must extend
  // both runs without a gap.
  for (int i = 0; i < kLooks; ++i) AddObject(kFirstLookData + static_cast<DataId>(i), kFirstLook + static_cast<ObjectId>(i));
  AddObject(0x40901, kBrokenWall);
  AddObject(0x40902, kRubble);
  AddObject(0x40903, kRepairedWall);
  AddObject(0, kLeftRegion);
  AddObject(0, kRightRegion);
  auto* box = dynamic_cast<CContainer*>(AddObject(0, kDrumlet));
  if (box) {
    for (int i = 0; i < kLooks; ++i)
      if (CObject* look = FindObject(kFirstLook + static_cast<ObjectId>(i))) box->AddChild(look);
    // The main member is 0x20902, while the look shown at first is 0x20905, so the two constants
    // are not interchangeable.
    box->SetMainMemberId(kMainLook);
  }
  // A talking look's partner is the same pose silent.
  if (auto* a = Find<CAnimation>(0x20906)) a->SetLinkedId(0x20901);
  if (auto* a = Find<CAnimation>(0x20907)) a->SetLinkedId(0x20902);
  Place(kDrumlet, 256, 248);
  SetDrawOrder(kDrumlet, 3000);
  for (int i = 0; i < kLooks; ++i) {
    const ObjectId look = kFirstLook + static_cast<ObjectId>(i);
    Show(look, look == kStandingLook ? 1 : 0);
  }
  Place(kBrokenWall, 315, 344);
  Place(kRubble, 79, 225);
  Place(kRepairedWall, 422, 120);
  for (ObjectId s : {kBrokenWall, kRubble, kRepairedWall}) SetDrawOrder(s, 1000);
  PlaceRegion(kLeftRegion, 100, 232, 304, 130);
  PlaceRegion(kRightRegion, 428, 124, 315, 209);
  SetDrawOrder(kLeftRegion, 2000);
  SetDrawOrder(kRightRegion, 2000);
  MakeHot(kLeftRegion);
  MakeHot(kRightRegion);
  // After its members are in it: they become hot with it.
  MakeHot(kDrumlet);
  return CScene::Start();
}

int CDrumletsPlace::Enter() {
  PlayMusic(kMusic, 1);
  SetInput(1, 1);
  ShowCursor(1, 1);
  ShowHud(1, 0, 1);
  FaceHero(135);
  PlaceHero(692, 500);
  ShowHero(1, 1);
  // Just the value 1 counts as built. Neither branch shows a wall picture, each only hides some,
  // so the ones left over must already be visible.
  if (Var(kWallBuilt) == 1) {
    Show(kRubble, 0);
    Show(kBrokenWall, 0);
    if (CDialogEngine* d = DialogEngine()) {
      d->SetNodeEnabled(453, 0);
      d->SetNodeEnabled(450, 0);
      d->SetNodeEnabled(454, 1);
      d->SetNodeEnabled(451, 1);
    }
    RemoveHot(kLeftRegion);
    // The brick-by-brick game hands over faded out.
    FadeIn();
    if (Engine()) Engine()->PlayDialogLine(kAfterLine);
    SetInput(1, 1);
    ShowCursor(1, 1);
  } else {
    Show(kRepairedWall, 0);
    if (Engine()) Engine()->PlayDialogLine(kBeforeLine);
  }
  return CScene::Enter();
}

int CDrumletsPlace::OnEvent(const SceneMessage& m) {
  if (!OpensWall(m.code, m.worldX, m.worldY, Var(kWallBuilt))) return 1;
  CGameEngine* e = Engine();
  // Cleared first, so it always reads clear and the wall always opens.
  if (e) e->SetButtonPressed(0);
  if (e && e->WasButtonPressed()) return 1;
  return LeaveTo(SCENE_BRICK_BY_BRICK);
}

int CDrumletsPlace::OnFrame(const SceneMessage& m) {
  // Gets the same four values as OpensWall in OnEvent. Keep the two rules in step, or the cursor
  // will promise a click that does nothing.
  if (drumlet_rules::ShowsActiveCursor(m.code, m.worldX, m.worldY, Var(kWallBuilt))) SetActiveCursor(3);
  return 1;
}

int CDrumletsPlace::OnDialogEvent(uint8_t choice, int32_t node, int32_t) {
  // Tests whether the rules gave a facing, not its value, so a facing of 0 would still turn the
  // hero.
  if (auto facing = TurnFor(Record::kAnnounced, node, choice)) TurnHeroAndWait(*facing);
  return 1;
}

int CDrumletsPlace::OnDialogLine(uint8_t choice, int32_t node, int32_t) {
  if (auto facing = TurnFor(Record::kEnded, node, choice)) TurnHeroAndWait(*facing);
  // The swap comes after any turn has been waited for, and is tied to this one node.
  if (node == kExchangeNode && Engine()) {
    Engine()->TakeItem(kStartItem, 0);
    Engine()->GiveItem(kBrickPrize);
  }
  return 1;
}
