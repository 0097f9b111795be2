// The game engine's reaction to the frame's events, its services and the
// typed words, with a scene of the test's own receiving the messages; the
// scene's workers run, so these tests also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "adventure/AllBuilders.h"
#include "adventure/CCharacterAnim.h"
#include "adventure/CGUIManager.h"
#include "adventure/CGameEngine.h"
#include "adventure/CHarfellFrame.h"
#include "adventure/CInventoryControl.h"
#include "adventure/CScene.h"
#include "adventure/CScriptManager.h"
#include "adventure/CStateMachine.h"
#include "adventure/GameEventCode.h"
#include "adventure/IDialogControl.h"
#include "adventure/SceneFactories.h"
#include "engine/CBitmap.h"
#include "engine/CCursor.h"
#include "engine/CFXMask.h"
#include "engine/CQelDraw.h"
#include "tests/fixtures/GameFolder.h"
#include "tests/fixtures/HeadlessRun.h"
#include "tests/fixtures/Pictures.h"
#include "tests/fixtures/SpriteSheets.h"

namespace {

std::vector<SceneMessage>& Received() {
  static std::vector<SceneMessage> received;
  return received;
}

class RecordingScene : public CScene {
 public:
  int OnEvent(const SceneMessage& m) override {
    Received().push_back(m);
    return 1;
  }
};

// A dialogue control that writes down its requests.
struct FakeDialog : CObject, IDialogControl {
  FakeDialog() : CObject(CATEGORY_ELEMENT, KIND_DIALOG_CONTROL) {}
  std::vector<std::string> log;
  int32_t busy = 0;
  int32_t Request(int32_t code, int32_t a, int32_t b) override {
    log.push_back("req " + std::to_string(code) + " " + std::to_string(a) + " " + std::to_string(b));
    return 1;
  }
  int32_t Abort(CQelSound*, int32_t now) override {
    log.push_back("abort " + std::to_string(now));
    busy = 0;
    return 1;
  }
  int32_t IsBusy() override { return busy; }
  int32_t RequestSkipLine() override { return busy; }
  void SetPointer(int32_t, int32_t, int32_t, int32_t, uint32_t) override {}
  void SetLineTime(int64_t) override {}
  void SetSubtitles(int32_t) override {}
  void SetDisc(int32_t) override {}
  int32_t CloseVoiceArchive() override {
    Closed().push_back(this);
    return 1;
  }
  static std::vector<FakeDialog*>& Closed() {
    static std::vector<FakeDialog*> closed;
    return closed;
  }
  int32_t SetScaleMap(CFXMask*) override { return 1; }
  int32_t IsWaitingForScene() override { return 0; }
  void Answer(int32_t) override {}
  int32_t UpdateAndDraw(CQelDraw*, CQelSound*) override { return 1; }
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(log);
    return out;
  }
};

constexpr ObjectId kHotSprite = 0x10301;
constexpr ObjectId kTargetSprite = 0x10302;  // hot, with a target point
constexpr ObjectId kColdSprite = 0x10303;
constexpr ItemId kItem = 0xA2201;
constexpr DataId kItemPicture = 0x42201;
constexpr ItemId kOtherItem = 0xA2601;
constexpr DataId kOtherPicture = 0x42601;

class EngineEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(game.error.empty()) << game.error;
    Received().clear();
    ClearSceneFactories();
    RegisterAllBuilders();
    RegisterSceneFactory(SCENE_INTRO, [] { return static_cast<CScene*>(new RecordingScene); });
    ASSERT_EQ(frame.LocateData(), 1);
    frame.stateMachine = new CStateMachine;
    engine.frame = &frame;
    engine.gui = &gui;
    ASSERT_EQ(engine.Init(), 1);
    engine.mainDialog = &mainDialog;
    engine.secondaryDialog = &secondaryDialog;
    engine.cursor = &cursor;
    engine.inventory = &strip;
    for (auto [id, sprite] : std::map<ObjectId, CSprite*>{{kHotSprite, &hot}, {kTargetSprite, &target}, {kColdSprite, &cold}}) {
      sprite->id = id;
      if (!engine.sceneObjects) engine.sceneObjects = new std::map<ObjectId, CObject*>;
      (*engine.sceneObjects)[id] = sprite;
    }
    target.SetTargetPoint(10, 10);
    target.SetExtraValue(90);
    engine.AddHotObject(&hot);
    engine.AddHotObject(&target);
    frame.stateMachine->DeclareItem(kItem, kItemPicture);
    frame.stateMachine->DeclareItem(kOtherItem, kOtherPicture);
  }
  void TearDown() override {
    engine.Shutdown();
    ClearSceneFactories();
  }
  // One frame's event; returns what the scene received.
  SceneMessage Send(int32_t code, int32_t id = 0, int32_t id2 = 0, int32_t wx = 300, int32_t wy = 400) {
    Received().clear();
    engine.HandleEvent(code, id, id2, wx - 100, wy, wx, wy);
    EXPECT_EQ(Received().size(), 1u) << "code " << code;
    return Received().empty() ? SceneMessage{} : Received().back();
  }
  CSprite* Item(ItemId id) { return dynamic_cast<CSprite*>(engine.FindItemObject(id)); }

  fixtures::HeadlessRun run;
  fixtures::GameFolder game{::testing::UnitTest::GetInstance()->current_test_info()->name()};
  CHarfellFrame frame;
  CGUIManager gui;
  CGameEngine engine;
  FakeDialog mainDialog, secondaryDialog;
  CCursor cursor;
  CInventoryControl strip;
  CSprite hot, target, cold;
};

using Lines = std::vector<std::string>;

TEST_F(EngineEvents, HoverAndButtonCodesSetCursorLabelAndLatchAndReachTheScene) {
  ASSERT_EQ(engine.GiveItem(kItem), 1);
  const int32_t item = static_cast<int32_t>(kItem);
  struct Case {
    int32_t code, id;
    int32_t cursorKind;  // 0: unchanged
    Lines requests;
    int32_t latch;
  } const cases[] = {
      {EVENT_OVER_OBJECT, static_cast<int32_t>(kHotSprite), CURSOR_ACTIVE, {"req 1 66305 0"}, 0},
      {EVENT_OVER_OBJECT, static_cast<int32_t>(kColdSprite), CURSOR_NORMAL, {"req 0 0 0"}, 0},
      {EVENT_OVER_WALKABLE, 0, CURSOR_NORMAL, {"req 0 0 0"}, 0},
      // Codes 2, 35 and 36 label only hot inventory items.
      {EVENT_OVER_FLOOR, static_cast<int32_t>(kHotSprite), CURSOR_NORMAL, {"req 0 0 0"}, 0},
      {EVENT_OVER_ITEM, item, CURSOR_ACTIVE, {"req 1 " + std::to_string(item) + " 0"}, 0},
      {EVENT_OVER_OPTIONS_BUTTON, 0, CURSOR_ACTIVE, {}, 0},
      {EVENT_OVER_BACK_BUTTON, 0, 0, {}, 0},
      {EVENT_OVER_MAP_BUTTON, 0, 0, {}, 0},
      {EVENT_LEFT_DOWN_OBJECT, static_cast<int32_t>(kHotSprite), 0, {}, 1},
      {EVENT_RIGHT_CLICK_FLOOR, 0, 0, {}, 1},
      {EVENT_LEFT_CONFIRMED_WALKABLE, 0, 0, {}, 0},
  };
  for (const Case& c : cases) {
    cursor.SetKind(11);  // a kind no case sets
    engine.SetButtonPressed(0);
    mainDialog.Take();
    SceneMessage m = Send(c.code, c.id);
    EXPECT_EQ(m.code, c.code);
    EXPECT_EQ(m.objectId, c.id);
    EXPECT_EQ(m.worldX, 300);
    EXPECT_EQ(m.screenX, 200);
    EXPECT_EQ(cursor.GetKind(), c.cursorKind ? c.cursorKind : 11) << "code " << c.code;
    EXPECT_EQ(mainDialog.Take(), c.requests) << "code " << c.code;
    EXPECT_EQ(engine.WasButtonPressed(), c.latch) << "code " << c.code;
  }
}

TEST_F(EngineEvents, ClicksWalkOrWaitForTheFacingOfAnApproachedObject) {
  CCharacterAnim& hero = *engine.hero;
  // A plain click: the destination is set, the scene gets the click.
  SceneMessage m = Send(EVENT_LEFT_CLICK_WALKABLE, 0, 0, 320, 410);
  EXPECT_EQ(m.code, EVENT_LEFT_CLICK_WALKABLE);
  EXPECT_EQ(hero.destinationX, 320);
  EXPECT_EQ(hero.destinationY, 410);
  EXPECT_EQ(engine.WasButtonPressed(), 1);

  // A click on a hot sprite with a target point: pending, the scene sees 0
  // until the hero faces the target facing.
  hero.facing = 0;
  hero.targetFacing = 90;
  m = Send(EVENT_LEFT_CLICK_OBJECT, static_cast<int32_t>(kTargetSprite));
  EXPECT_EQ(m.code, 0);
  EXPECT_EQ(engine.pendingCode, EVENT_LEFT_CLICK_OBJECT);
  m = Send(EVENT_OVER_WALKABLE);
  EXPECT_EQ(m.code, EVENT_OVER_WALKABLE);  // still waiting: the frame's own code
  // While input is off the scene gets 0 and no ids, and the action waits.
  engine.SetUserInputEnabled(0, 0);
  hero.facing = 90;
  m = Send(EVENT_LEFT_CLICK_OBJECT, static_cast<int32_t>(kHotSprite), 5, 330, 420);
  EXPECT_EQ(m, (SceneMessage{0, 0, 0, 230, 420, 330, 420}));
  EXPECT_EQ(engine.pendingCode, EVENT_LEFT_CLICK_OBJECT);
  engine.SetUserInputEnabled(1, 0);
  m = Send(EVENT_OVER_WALKABLE);
  EXPECT_EQ(m.code, EVENT_LEFT_CLICK_OBJECT);
  EXPECT_EQ(m.objectId, static_cast<int32_t>(kTargetSprite));
  EXPECT_EQ(engine.pendingCode, 0);
  // A click on a cold sprite is a walk.
  m = Send(EVENT_LEFT_CLICK_OBJECT, static_cast<int32_t>(kColdSprite), 0, 500, 450);
  EXPECT_EQ(m.code, EVENT_LEFT_CLICK_OBJECT);
  EXPECT_EQ(hero.destinationX, 500);
}

TEST_F(EngineEvents, SelectorChoicesOnItemsAreDoneAtOnceAndOnSpritesAfterTheTurn) {
  ASSERT_EQ(engine.GiveItem(kItem), 1);
  CCharacterAnim& hero = *engine.hero;
  hero.facing = hero.targetFacing = 45;
  mainDialog.Take();
  // On an item: the hero turns at once to the item's extra value (0).
  SceneMessage m = Send(EVENT_SELECTOR_CHOSE_1, static_cast<int32_t>(kItem));
  EXPECT_EQ(m.code, EVENT_SELECTOR_CHOSE_1);
  EXPECT_EQ(m.objectId, static_cast<int32_t>(kItem));
  EXPECT_EQ(hero.facing, 0);
  EXPECT_EQ(hero.facingLocked, 1);
  EXPECT_EQ(mainDialog.Take(), (Lines{"req 6 " + std::to_string(kItem) + " 0"}));

  // On a sprite: the approach starts; the action waits until the hero
  // faces its target facing, and the scene sees 0 meanwhile.
  hero.targetFacing = 180;
  m = Send(EVENT_SELECTOR_CHOSE_3, static_cast<int32_t>(kTargetSprite));
  EXPECT_EQ(m.code, 0);
  m = Send(EVENT_OVER_WALKABLE);
  EXPECT_EQ(m.code, EVENT_OVER_WALKABLE);
  hero.facing = 180;
  mainDialog.Take();
  m = Send(EVENT_OVER_WALKABLE);
  EXPECT_EQ(m.code, EVENT_SELECTOR_CHOSE_3);
  EXPECT_EQ(m.objectId, static_cast<int32_t>(kTargetSprite));
  EXPECT_EQ(mainDialog.Take(), (Lines{"req 0 0 0", "req 8 " + std::to_string(kTargetSprite) + " 0"}));
  // Facing it already: done in the same call.
  m = Send(EVENT_SELECTOR_CHOSE_2, static_cast<int32_t>(kTargetSprite));
  EXPECT_EQ(m.code, EVENT_SELECTOR_CHOSE_2);

  // Pointing at a part clears the pending action.
  Send(EVENT_SELECTOR_CHOSE_2, static_cast<int32_t>(kTargetSprite));
  Send(EVENT_SELECTOR_OVER_2, static_cast<int32_t>(kTargetSprite));
  EXPECT_EQ(engine.pendingCode, 0);
}

TEST_F(EngineEvents, DragAndDropOfAnItem) {
  ASSERT_EQ(engine.GiveItem(kItem), 1);
  ASSERT_EQ(engine.GiveItem(kOtherItem), 1);
  CSprite* item = Item(kItem);
  ASSERT_NE(item, nullptr);
  const int32_t itemId = static_cast<int32_t>(kItem);
  // Dragging puts the item on the cursor; over a hot object the label
  // names both.
  cursor.outlineBaseColor = 0x1234;
  mainDialog.Take();
  Send(EVENT_DRAGGING_ITEM, itemId, static_cast<int32_t>(kHotSprite));
  EXPECT_EQ(cursor.GetCarriedItem(), item);
  EXPECT_EQ(item->outlineColor, 0x1234u);
  EXPECT_EQ(cursor.GetKind(), CURSOR_ACTIVE);
  EXPECT_EQ(mainDialog.Take(), (Lines{"req 5 " + std::to_string(itemId) + " " + std::to_string(kHotSprite)}));

  // Dropped on the other item: performed at once with request 9.
  SceneMessage m = Send(EVENT_ITEM_DROPPED, 0, static_cast<int32_t>(kOtherItem));
  EXPECT_EQ(m.code, EVENT_ITEM_DROPPED);
  EXPECT_EQ(m.objectId, itemId);
  EXPECT_EQ(m.objectId2, static_cast<int32_t>(kOtherItem));
  EXPECT_EQ(mainDialog.Take(), (Lines{"req 9 " + std::to_string(itemId) + " " + std::to_string(kOtherItem)}));

  // Dropped on empty floor: a left click at the drop point.
  Send(EVENT_DRAGGING_ITEM, itemId, 0);
  m = Send(EVENT_ITEM_DROPPED, 0, 0, 610, 430);
  EXPECT_EQ(m.code, EVENT_LEFT_CLICK_WALKABLE);
  EXPECT_EQ(engine.hero->destinationX, 610);

  // Dropped on a hot sprite, but the scene took every item before the hero
  // faced it: the action is still done with the item's id.
  engine.hero->facing = 0;
  engine.hero->targetFacing = 90;
  Send(EVENT_DRAGGING_ITEM, itemId, 0);
  m = Send(EVENT_ITEM_DROPPED, 0, static_cast<int32_t>(kTargetSprite));
  EXPECT_EQ(m.code, 0);
  engine.TakeItem(0, 1);
  EXPECT_EQ(engine.draggedItem, nullptr);
  engine.hero->facing = 90;
  m = Send(EVENT_OVER_WALKABLE);
  EXPECT_EQ(m.code, EVENT_ITEM_DROPPED);
  EXPECT_EQ(m.objectId, itemId);
  // A drop after a reset of the drag is a cancelled drag.
  m = Send(EVENT_ITEM_DROPPED, 0, static_cast<int32_t>(kTargetSprite));
  EXPECT_EQ(m.code, EVENT_DRAG_CANCELLED);
  EXPECT_EQ(cursor.GetCarriedItem(), nullptr);
}

TEST_F(EngineEvents, TheCameraFollowsTheHeroTwoPixelsAFrameWithinTheBackground) {
  CQelDraw* display = frame.Display();
  display->Device().SetScreenMasks(plat::kMasks565);
  ASSERT_EQ(display->Init(0), 1);
  ASSERT_EQ(display->SetMode(800, 600, 16, true), 1);
  auto wide = fixtures::MakePicture24(1600, 600, [](int, int) { return fixtures::Rgb{1, 2, 3}; });
  engine.background = wide.get();
  struct Case {
    int32_t heroX, stop;
  } const cases[] = {{1000, 598}, {1590, 800}, {100, 0}};
  for (const Case& c : cases) {
    engine.scrollX = 400;
    engine.hero->SetPosition(c.heroX, 300);
    int32_t previous = engine.scrollX;
    for (int i = 0; i < 500; ++i) {
      engine.UpdateScroll();
      EXPECT_LE(std::abs(engine.scrollX - previous), 2);
      previous = engine.scrollX;
    }
    EXPECT_EQ(engine.scrollX, c.stop) << c.heroX;
    EXPECT_EQ(engine.scrollY, 0);  // the background is no higher than the screen
  }
  engine.cameraFollow = 0;
  engine.scrollX = 7;
  engine.UpdateScroll();
  EXPECT_EQ(engine.scrollX, 7);
  engine.background = nullptr;
}

TEST_F(EngineEvents, GivingAndTakingItemsUpdatesTheHotSetAndTheItemList) {
  EXPECT_EQ(engine.GiveItem(0xA9999), 0);  // never declared
  ASSERT_EQ(engine.GiveItem(kItem), 1);
  ASSERT_EQ(engine.GiveItem(kItem), 1);
  EXPECT_EQ(frame.stateMachine->GetHeldList().size(), 1u);
  ASSERT_EQ(engine.GiveItem(kOtherItem), 1);
  EXPECT_EQ(engine.IsHotObject(kItem), 1);
  std::vector<CObject*> items;
  engine.BuildItemList(items);
  EXPECT_EQ(items, (std::vector<CObject*>{Item(kItem), Item(kOtherItem)}));
  EXPECT_EQ(engine.itemListValid, 1);
  engine.TakeItem(kItem, 0);
  EXPECT_EQ(engine.IsHotObject(kItem), 0);
  items.clear();
  engine.BuildItemList(items);
  EXPECT_EQ(items.size(), 1u);
  // Taking all keeps the ids hot; the scene's end keeps items, drops others.
  engine.TakeItem(0, 1);
  EXPECT_EQ(engine.IsHotObject(kOtherItem), 1);
  items.clear();
  engine.BuildItemList(items);
  EXPECT_TRUE(items.empty());
  EXPECT_EQ(engine.itemListValid, 0);
  engine.RemoveHotObject(0, 1, 0);
  EXPECT_EQ(engine.IsHotObject(kOtherItem), 1);
  EXPECT_EQ(engine.IsHotObject(kHotSprite), 0);
}

TEST_F(EngineEvents, TheEffectMaskIsTakenBackFromEveryPlaceItWasGivenTo) {
  auto picture = fixtures::MakePicture24(40, 20, [](int, int) { return fixtures::Rgb{0, 0xF9, 0x80}; });
  std::unique_ptr<CFXMask> mask(CFXMask::Build(picture.get()));
  ASSERT_TRUE(mask);
  mask->id = 0x60301;
  (*engine.sceneObjects)[mask->id] = mask.get();
  struct Case {
    const char* how;
    void (*remove)(CGameEngine&);
  } const cases[] = {
      {"SetFXMask(null)", [](CGameEngine& e) { e.SetFXMask(nullptr); }},
      {"RemoveSceneObject", [](CGameEngine& e) { e.RemoveSceneObject(0x60301, 0); }},
      {"PrepareSceneChange", [](CGameEngine& e) { e.PrepareSceneChange(1); }},
      {"ReleaseSceneData", [](CGameEngine& e) { e.ReleaseSceneData(0x20301, 0); }},
  };
  for (const Case& c : cases) {
    (*engine.sceneObjects)[mask->id] = mask.get();
    ASSERT_EQ(engine.SetFXMask(mask.get()), 1);
    EXPECT_EQ(gui.GetWalkMap(), mask.get());
    EXPECT_EQ(engine.hero->GetScaleMap(), mask.get());
    c.remove(engine);
    EXPECT_EQ(engine.fxMask, nullptr) << c.how;
    EXPECT_EQ(gui.GetWalkMap(), nullptr) << c.how;
    EXPECT_EQ(engine.hero->GetScaleMap(), nullptr) << c.how;
  }
}

TEST_F(EngineEvents, SceneChangeRequestsFollowTheHeadsUpNavigationSwitch) {
  CScriptManager* scripts = engine.GetScripts();
  engine.EnableHudNavigation(0);
  engine.RequestMap();
  engine.RequestBack();
  EXPECT_EQ(scripts->HasPendingRequest(), 0);
  engine.EnableHudNavigation(1);
  engine.RequestBack();  // no return scene
  EXPECT_EQ(scripts->HasPendingRequest(), 0);
  EXPECT_EQ(mainDialog.Take(), Lines{});  // not even prepared
  engine.RequestMainMenu();
  EXPECT_EQ(scripts->HasPendingRequest(), 1);
  EXPECT_EQ(mainDialog.Take(), Lines{"abort 1"});
}

TEST_F(EngineEvents, ShutdownClosesTheVoiceArchivesMainFirst) {
  FakeDialog::Closed().clear();
  engine.Shutdown();
  EXPECT_EQ(FakeDialog::Closed(), (std::vector<FakeDialog*>{&mainDialog, &secondaryDialog}));
  EXPECT_EQ(engine.sceneObjects, nullptr);
  EXPECT_EQ(engine.hotObjects, nullptr);
}

TEST_F(EngineEvents, CommentLinesGiveWayToConversations) {
  struct Case {
    int32_t mainBusy, secondaryBusy, interrupt;
    Lines secondary;
  } const cases[] = {
      {0, 0, 0, {"req 8 103 0"}},
      {1, 0, 1, {}},
      {0, 1, 0, {}},
      {0, 1, 1, {"abort 1", "req 8 103 0"}},
  };
  for (const Case& c : cases) {
    mainDialog.busy = c.mainBusy;
    secondaryDialog.busy = c.secondaryBusy;
    secondaryDialog.Take();
    engine.PlayCommentLine(3, c.interrupt);
    EXPECT_EQ(secondaryDialog.Take(), c.secondary);
  }
  secondaryDialog.busy = 1;
  mainDialog.busy = 0;
  mainDialog.Take();
  engine.PlayDialogLine(4);
  EXPECT_EQ(secondaryDialog.Take(), Lines{"abort 0"});
  EXPECT_EQ(mainDialog.Take(), Lines{"req 8 104 0"});
}

TEST_F(EngineEvents, TypedWordsSwitchCheatModeOnAndActOnce) {
  auto type = [this](const std::string& word) {
    for (char ch : word) engine.AppendTypedText(std::string(1, ch));
    engine.SubmitTypedText();
  };
  // A command word before the code word does nothing.
  type("tassorbin");
  engine.CheckCheatWords();
  EXPECT_EQ(engine.FindItemObject(0xA2B01), nullptr);
  type("pluvok");
  EXPECT_EQ(engine.cheatMode, 1);
  EXPECT_EQ(engine.typedText, "");
  frame.stateMachine->DeclareItem(0xA2B01, 0x42B01);
  type("tassorbin");
  EXPECT_EQ(engine.TestCheatWord("tassorbi"), 0);
  engine.CheckCheatWords();
  EXPECT_NE(engine.FindItemObject(0xA2B01), nullptr);
  EXPECT_EQ(engine.submitted, 0);
  // A word that matched nothing stays until the next letter starts a new one.
  type("nothing");
  engine.CheckCheatWords();
  EXPECT_EQ(engine.typedText, "nothing");
  engine.AppendTypedText("g");
  EXPECT_EQ(engine.typedText, "g");
  engine.ClearTypedText();
  // grenvaldoop turns input off, flotwimber on again.
  type("grenvaldoop");
  engine.CheckCheatWords();
  EXPECT_EQ(engine.userInputEnabled, 0);
  EXPECT_EQ(cursor.visible, 0);
  type("flotwimber");
  engine.CheckCheatWords();
  EXPECT_EQ(engine.userInputEnabled, 1);
  EXPECT_EQ(cursor.visible, 1);
  // A scene switch empties the buffer but keeps the submitted flag.
  type("tassorbin");
  engine.ClearTypedText();
  EXPECT_EQ(engine.TestCheatWord("tassorbin"), 0);
  EXPECT_EQ(engine.submitted, 1);
}

}  // namespace
