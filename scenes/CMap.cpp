#include "scenes/CMap.h"

#include <string>

#include "adventure/CGameEngine.h"
#include "adventure/CScriptManager.h"
#include "adventure/IDialogControl.h"
#include "engine/CAnimation.h"
#include "engine/CSoundBase.h"
#include "platform/Log.h"
#include "scenes/rules/MapRules.h"

using namespace map_rules;

namespace {

struct MapState {
  // Line 690 ended on its event: the next message with the main control
  // idle fades out and enters the map again.
  int32_t reloadPending = 0;
  // Set just before the map asks for itself, so the next Enter fades in: the
  // reload leaves the screen faded out, and at any story stage but 1 nothing
  // else would bring it back.
  int32_t reloaded = 0;
};
MapState g_state;

}  // namespace

void CMap::ResetState() { g_state = MapState{}; }

int CMap::Start() {
  CGameEngine* engine = Engine();
  if (engine) engine->LoadSceneArchive("K01", GetDisc());
  for (int k = 0; k < kPlaceCount; ++k) {
    AddObject(PictureData(k), PictureId(k));
    AddObject(kMarkerData, MarkerId(k));
    AddObject(0, RegionId(k));
  }
  for (int i = 0; i < 2; ++i) AddObject(kLoopData[i], kLoops[i]);
  for (int k = 0; k < kPlaceCount; ++k) {
    const map_rules::Place& p = Places()[k];
    Place(PictureId(k), p.picture.x, p.picture.y);
    SetDrawOrder(PictureId(k), PictureOrder(k));
    Place(MarkerId(k), p.marker.x, p.marker.y);
    SetDrawOrder(MarkerId(k), MarkerOrder(k));
    PlaceRegion(RegionId(k), p.region.x, p.region.y, p.width, p.height);
    SetDrawOrder(RegionId(k), RegionOrder(k));
    if (auto* marker = Find<CAnimation>(MarkerId(k))) {
      marker->SetFrameRate(kMarkerFramesPerSecond);
      marker->SetPlayState(ANIM_PLAYING);
    }
  }
  for (ObjectId loop : kLoops) {
    SetLoopCount(loop, 0);
    PlaySound(loop);
  }
  return CScene::Start();
}

// The picture of the built wall is a new object: it takes the old one's place
// and draw order.
void CMap::BuildWall() {
  const ObjectId id = PictureId(kWallPlace);
  CSprite* old = Find<CSprite>(id);
  const int32_t x = old ? old->x : Places()[kWallPlace].picture.x;
  const int32_t y = old ? old->y : Places()[kWallPlace].picture.y;
  if (Engine()) Engine()->RemoveSceneObject(id, 0);
  AddObject(kBuiltWallData, id);
  Place(id, x, y);
  SetDrawOrder(id, PictureOrder(kWallPlace));
}

int CMap::Enter() {
  PlayMusic(kMusic, 1);
  if (Var(kWallBuilt) == 1) BuildWall();
  for (int k = 0; k < kPlaceCount; ++k) Show(MarkerId(k), Var(VisitedVar(k)) == 0 ? 1 : 0, 0);
  SetInput(1, 1);
  ShowCursor(1, 1);
  ShowStrip(0);
  ShowHud(1, 0, 0);
  ShowHero(0, 1);
  PlaceHero(300, 400);
  SetScroll(0, 0);
  g_state.reloadPending = 0;
  const int32_t reloaded = g_state.reloaded;
  g_state.reloaded = 0;
  if (Var(kStoryStage) == 1) {
    SetVar(kStoryStage, 3);
    FadeIn();
    if (Engine()) Engine()->PlayDialogLine(kIntroLine);
  } else if (reloaded) {
    FadeIn();
  }
  return CScene::Enter();
}

int CMap::OnEvent(const SceneMessage& m) {
  IDialogControl* main = MainDialog();
  if (g_state.reloadPending && (!main || !main->IsBusy())) {
    g_state.reloadPending = 0;
    FadeOutAndWait();
    g_state.reloaded = 1;
    return LeaveTo(SCENE_MAP);
  }
  const std::array<bool, kPlaceCount> lit = LitPlaces(Places(), m.code, m.worldX, m.worldY);
  for (int k = 0; k < kPlaceCount; ++k) {
    auto* picture = Find<CAnimation>(PictureId(k));
    if (!picture) continue;
    picture->SetFrame(static_cast<uint32_t>(lit[k] ? picture->GetLastFrame() : picture->GetFirstFrame()));
  }
  const int k = ClickedPlace(Places(), m.code, m.worldX, m.worldY);
  if (k < 0) return 1;
  const SceneId target = Places()[k].target;
  // A place whose scene is not there yet stays as it is: no visit, no leave.
  if (!GetOwner() || !GetOwner()->FindScene(target)) {
    plat::LogMessage("map: place " + std::to_string(k) + " leads to a scene that is not there");
    return 1;
  }
  if (Engine()) Engine()->SetButtonPressed(0);
  SetVar(VisitedVar(k), 1);
  return LeaveTo(target);
}

int CMap::OnDialogLine(uint8_t choice, int32_t node, int32_t) {
  if (node == kLookAgainNode && choice == 1) g_state.reloadPending = 1;
  if (node == kOffWeGoNode) SetVar(kStoryStage, 0);
  return 1;
}

int CMap::OnFrame(const SceneMessage& m) {
  if (ShowsActiveCursor(Places(), m.code, m.worldX, m.worldY)) SetActiveCursor(2);
  return 1;
}

int CMap::OnRegister() {
  for (int k = 0; k < kPlaceCount; ++k) DeclareVar(VisitedVar(k), 0);
  for (StateVarId v : kSpareVars) DeclareVar(v, 0);
  if (Engine()) Engine()->RegisterMusic(kUnusedMusic, kUnusedMusicData);
  return 1;
}
