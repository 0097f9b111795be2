/*
 * Runs the engine on a data folder made for each test and checks what its maps, resource managers
 * and helpers still hold after loading, releasing and shutting down. The fixture writes a scene
 * archive, locates the data and joins frame, state machine and engine, but leaves Init to the
 * tests, because some change the folder first. Most tests then fill the maps and release by id or
 * all at once. They look at both ends of each link: the pointer or id that the engine keeps, and
 * the manager, sound layer or state machine behind it. Each body ends after an explicit Shutdown.
 */
#include "adventure/CGameEngine.h"

#include <gtest/gtest.h>

#include "adventure/AllBuilders.h"
#include "adventure/CCharacterAnim.h"
#include "adventure/CDialogControl.h"
#include "adventure/CGUIManager.h"
#include "adventure/CHarfellFrame.h"
#include "adventure/CScriptManager.h"
#include "adventure/CStateMachine.h"
#include "adventure/HeroAnimations.h"
#include "adventure/SceneFactories.h"
#include "engine/CAnimation.h"
#include "engine/CBitmap.h"
#include "engine/CFXMask.h"
#include "engine/CMusic.h"
#include "engine/CQelSound.h"
#include "engine/CResourceManager.h"
#include "engine/CSound.h"
#include "engine/CSoundFX.h"
#include "tests/fixtures/DataFiles.h"
#include "tests/fixtures/GameFolder.h"
#include "tests/fixtures/HeadlessRun.h"
#include "tests/fixtures/PlaceholderScenes.h"

namespace {

// An object is found by its object id, while a data id names the archive entry it is built from,
// so each item or sprite needs a pair. The item picture does not come from K03.KRF; it has to be
// in the fixture folder's own data, since FillTheMaps asserts that the item can be built.
constexpr ItemId kItem = 0xA2201;
constexpr DataId kItemPicture = 0x42201;
constexpr ObjectId kSceneSprite = 0x100053;
constexpr DataId kSceneSheet = 0x40301;
constexpr DataId kSceneBackground = 0x20301;
constexpr DataId kSceneSound = 0x800301;

// The engine on a frame that found the placeholder data (no window needed).
class GameEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no test goes on with a folder
    // that could not be made.
    ASSERT_TRUE(game.error.empty()) << game.error;
    // Registrations are global and outlive a fixture, so those of an earlier test are dropped. No
    // scene factory is added here, and the Init test relies on that when it expects no current
    // scene.
    ClearSceneFactories();
    RegisterAllBuilders();
    // A scene archive of the test's own: background, a sheet, a sound.
    ASSERT_TRUE(fixtures::WriteFile(
        game.Resources() + "/K03.KRF",
        fixtures::KrfArchive({{kSceneBackground, {fixtures::Bmp24Solid(800, 600, {10, 20, 30})}},
                              {kSceneSheet,
                               {fixtures::Bmp8Pattern(32, 32), fixtures::HotStrip(1, 32, 32),
                                fixtures::LutFromPalette(std::vector<fixtures::Rgb>(256, {9, 9, 9}))}},
                              {kSceneSound, {fixtures::WavPcm(1, 22050, 16, 2000)}}})));
    ASSERT_EQ(frame.LocateData(), 1);
    // The state machine has to outlast the engine's Shutdown: the shutdown test still reads its
    // held list afterwards.
    frame.stateMachine = new CStateMachine;
    engine.frame = &frame;
  }
  // Everything a running game has in the engine's maps.
  void FillTheMaps() {
    // Call Init before this helper. The archive is loaded first because it brings the background
    // and the sheet from which the scene sprite is built.
    ASSERT_EQ(engine.LoadSceneArchive("K03", 3), 1);
    ASSERT_NE(engine.background, nullptr);
    ASSERT_EQ(engine.AddSceneObject(kSceneSheet, kSceneSprite), 1);
    engine.AddHotObject(engine.FindObject(kSceneSprite));
    frame.stateMachine->DeclareItem(kItem, kItemPicture);
    // These steps build a held item by hand instead of through engine.GiveItem. The object must
    // exist before AddHotObject, which is handed the result of FindObject.
    engine.LoadItemData(kItemPicture);
    ASSERT_EQ(engine.AddItemObject(kItemPicture, kItem), 1);
    frame.stateMachine->GiveItem(kItem);
    engine.AddHotObject(engine.FindObject(kItem));
    // Both tunes are registered but only the first is loaded, so a test can remove a loaded entry
    // and see that the other one stays. The first number is the entry's id, the second the id of
    // its sound data.
    engine.RegisterMusic(0xC0001, 0x2000001);
    engine.RegisterMusic(0xC0002, 0x2000002);
    ASSERT_EQ(engine.LoadMusic(0xC0001, 1), 1);
    ASSERT_NE(engine.FindMusic(0xC0001), nullptr);
  }
  // Members are destroyed in reverse order: the engine goes before the frame it points to, and the
  // frame before the folder. Keep this order when adding members.
  fixtures::HeadlessRun run;
  fixtures::GameFolder game{::testing::UnitTest::GetInstance()->current_test_info()->name()};
  CHarfellFrame frame;
  CGameEngine engine;
};

TEST_F(GameEngineTest, InitBuildsTheHeroFromTheGlobalArchive) {
  ASSERT_EQ(engine.Init(), 1);
  CCharacterAnim* hero = engine.hero;
  ASSERT_NE(hero, nullptr);
  EXPECT_EQ(hero->id, CGameEngine::kHeroId);
  EXPECT_EQ(engine.FindObject(CGameEngine::kHeroId), hero);
  EXPECT_EQ(hero->x, 0);
  EXPECT_EQ(hero->y, 424);
  EXPECT_EQ(hero->hotspotX, 83);
  EXPECT_EQ(hero->hotspotY, 192);
  EXPECT_EQ(hero->order, 0x8000);
  EXPECT_EQ(hero->changed, 1);

  // Every facing of every set from its own sheet; the 225..315 facings come
  // mirrored from 135..45.
  for (const HeroAnimationRow& row : kHeroAnimations) {
    for (int i = 0; i < 5; ++i) {
      const auto& set = hero->sets[static_cast<size_t>(row.set)];
      auto it = set.find(kHeroFacings[i]);
      // A zero data id marks a facing without a sheet. The set must then have no key for it at
      // all, not a key with a null animation.
      if (!row.dataIds[i]) {
        EXPECT_EQ(it, set.end()) << "set " << row.set << " has no facing 180";
        continue;
      }
      // This has to be fatal, because the iterator is dereferenced on the next line.
      ASSERT_NE(it, set.end()) << "set " << row.set << " facing " << kHeroFacings[i];
      EXPECT_EQ(it->second->id, row.objectIds[i]);
    }
  }
  // Lookup finds the mirror partner as 360 - 225 = 135 and reports the flip through the out
  // parameter. It starts at 0, so the 1 expected below can only come from Lookup.
  int32_t mirrored = 0;
  CAnimation* stand225 = hero->Lookup(CHAR_KIND_STAND, 225, &mirrored);
  ASSERT_NE(stand225, nullptr);
  EXPECT_EQ(stand225->id, 0x20002u) << "facing 225 is the mirrored 135";
  EXPECT_EQ(mirrored, 1);
  EXPECT_EQ(hero->sets[CHAR_KIND_ACTION6].count(180), 0u);
  EXPECT_EQ(hero->stepSounds1.size(), 7u);
  EXPECT_EQ(hero->stepSounds2.size(), 7u);
  EXPECT_EQ(hero->stepSounds2.at(3)->id, 0xDFF13u);

  // The dialogue controls need no archive data; nothing else was loaded.
  auto* mainDialog = dynamic_cast<CDialogControl*>(engine.mainDialog);
  auto* secondaryDialog = dynamic_cast<CDialogControl*>(engine.secondaryDialog);
  ASSERT_NE(mainDialog, nullptr);
  ASSERT_NE(secondaryDialog, nullptr);
  EXPECT_EQ(mainDialog->IsSecondary(), 0);
  EXPECT_EQ(secondaryDialog->IsSecondary(), 1);
  // The same id is looked up in two managers to show that Init keeps global data apart from scene
  // data.
  EXPECT_NE(engine.globalResources->FindResource(0x80001), nullptr);
  EXPECT_EQ(engine.sceneResources->FindResource(0x80001), nullptr);
  EXPECT_EQ(engine.scripts->GetCurrentScene(), nullptr) << "no scene is registered";
  EXPECT_EQ(engine.Shutdown(), 1);
}

TEST_F(GameEngineTest, ShutdownReleasesEverythingAndLeavesNoMapAllocated) {
  ASSERT_EQ(engine.Init(), 1);
  // Without this step the null checks below would prove little, as a map that was never needed
  // could be null anyway.
  FillTheMaps();
  EXPECT_EQ(engine.Shutdown(), 1);
  EXPECT_EQ(engine.sceneObjects, nullptr);
  EXPECT_EQ(engine.itemObjects, nullptr);
  EXPECT_EQ(engine.hotObjects, nullptr);
  EXPECT_EQ(engine.musicEntries, nullptr);
  EXPECT_EQ(engine.background, nullptr);
  EXPECT_EQ(engine.hero, nullptr);
  EXPECT_EQ(engine.scripts, nullptr);
  for (CResourceManager* m :
       {engine.globalResources, engine.sceneResources, engine.itemResources, engine.musicResources})
    EXPECT_EQ(m, nullptr);
  EXPECT_TRUE(frame.stateMachine->GetHeldList().empty()) << "no item is held after the shutdown";
}

TEST_F(GameEngineTest, ReleasingSceneDataDropsTheBackgroundAndMaskOnlyForPicturesOrAll) {
  ASSERT_EQ(engine.Init(), 1);
  // The first two fields are passed straight to ReleaseSceneData; the last tells whether
  // background and mask must both be gone afterwards.
  struct Case {
    DataId id;
    int32_t all;
    bool dropped;
  };
  const Case cases[] = {{kSceneSound, 0, false}, {kSceneSheet, 0, false}, {kSceneBackground, 0, true}, {0, 1, true}};
  CFXMask mask;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    ASSERT_EQ(engine.LoadSceneArchive("K03", 3), 1);
    EXPECT_EQ(engine.background->colorKeyed, 0);
    // The mask is a local object set directly into the field, not a scene object. The engine may
    // only forget this pointer, never delete it.
    engine.fxMask = &mask;
    // Both flags are raised so that the zeros below show the release at work. They must fall in
    // every case, even where the background stays.
    engine.bitmapListValid = engine.objectListValid = 1;
    engine.ReleaseSceneData(c.id, c.all);
    EXPECT_EQ(engine.background == nullptr, c.dropped);
    EXPECT_EQ(engine.fxMask == nullptr, c.dropped);
    EXPECT_EQ(engine.bitmapListValid, 0);
    EXPECT_EQ(engine.objectListValid, 0);
    // The last case has id 0 and so no entry to look up; the sheet is checked instead, to show
    // that everything went.
    EXPECT_EQ(engine.sceneResources->FindResource(c.id ? c.id : kSceneSheet), nullptr);
    // Empties the manager for the next round's load, and clears the pointer to the local mask in
    // the cases that kept it.
    engine.ReleaseSceneData(0, 1);
  }
  EXPECT_EQ(engine.Shutdown(), 1);
}

// A scene may release its mask's entry alone (as the scene tables build
// every mask from an entry of its own): everything that drew or walked on
// the mask lets go of it; another entry's release leaves it installed.
TEST_F(GameEngineTest, ReleasingTheMaskEntryAloneTakesTheInstalledMaskBack) {
  constexpr DataId kMaskData = 0x8000301;
  constexpr ObjectId kMaskObject = 0x60301;
  // Replaces the archive written by SetUp, so it must come before LoadSceneArchive.
  ASSERT_TRUE(fixtures::WriteFile(
      game.Resources() + "/K03.KRF",  // the scene archive, now with a mask
      fixtures::KrfArchive({{kSceneBackground, {fixtures::Bmp24Solid(800, 600, {10, 20, 30})}},
                            fixtures::MaskEntry(kMaskData, 800, 600, [](int32_t, int32_t) { return fixtures::MaskPixel{}; }),
                            {kSceneSound, {fixtures::WavPcm(1, 22050, 16, 2000)}}})));
  ASSERT_EQ(engine.Init(), 1);
  CGUIManager gui;
  engine.gui = &gui;
  ASSERT_EQ(engine.LoadSceneArchive("K03", 3), 1);
  ASSERT_EQ(engine.AddSceneObject(kMaskData, kMaskObject), 1);
  auto* mask = dynamic_cast<CFXMask*>(engine.FindObject(kMaskObject));
  ASSERT_NE(mask, nullptr);
  // SetFXMask also hands the mask to the GUI as walk map and to the hero as scale map, so the
  // release has three pointers to clear.
  ASSERT_EQ(engine.SetFXMask(mask), 1);
  engine.ReleaseSceneData(kSceneSound, 0);
  EXPECT_EQ(engine.fxMask, mask) << "another entry's release keeps the mask";
  engine.ReleaseSceneData(kMaskData, 0);
  EXPECT_EQ(engine.fxMask, nullptr);
  EXPECT_EQ(engine.hero->GetScaleMap(), nullptr);
  EXPECT_EQ(gui.GetWalkMap(), nullptr);
  EXPECT_EQ(engine.FindSceneObject(kMaskObject), nullptr) << "no scene object points at the freed mask";
  EXPECT_EQ(engine.sceneResources->FindResource(kMaskData), nullptr);
  EXPECT_NE(engine.background, nullptr) << "the background stays";
  engine.ReleaseSceneData(0, 1);
  // The GUI is a local that dies with this body, while the engine lives on in the fixture.
  engine.gui = nullptr;
  EXPECT_EQ(engine.Shutdown(), 1);
}

// The sound layer reads a sound's data in place: whatever frees sounds
// (one entry, the whole scene, a tune) takes them out of the layer first.
TEST_F(GameEngineTest, ReleasedSoundsLeaveTheSoundLayerFirst) {
  ASSERT_EQ(engine.Init(), 1);
  FillTheMaps();
  CQelSound* sound = frame.Sound();
  ASSERT_NE(sound, nullptr);
  // What the game client registers when the lists are rebuilt.
  auto registerLoaded = [&] {
    // The list holds loaded objects of several kinds, not just bitmaps, so the cast picks out the
    // sounds. Scene sounds and loaded tunes both come through it.
    std::vector<CObject*> loaded;
    engine.BuildBitmapList(loaded);
    for (CObject* o : loaded)
      if (auto* s = dynamic_cast<CSound*>(o)) sound->RegisterSound(s, 0);
  };
  registerLoaded();
  // The layer files effects and music in separate tables, both keyed by data id.
  ASSERT_EQ(sound->effectTable.count(kSceneSound), 1u);
  ASSERT_EQ(sound->musicTable.count(0x2000001), 1u);

  engine.ReleaseSceneData(kSceneSheet, 0);
  EXPECT_EQ(sound->effectTable.count(kSceneSound), 1u) << "another entry's sound stays";
  engine.ReleaseSceneData(kSceneSound, 0);
  EXPECT_EQ(sound->effectTable.count(kSceneSound), 0u);
  // Takes the entry's id, 0xC0001, yet the layer must lose the sound under its data id, 0x2000001.
  engine.UnloadMusic(0xC0001);
  EXPECT_EQ(sound->musicTable.count(0x2000001), 0u);

  // The sound was released above, so it is loaded and registered again to try the release of
  // everything.
  ASSERT_EQ(engine.LoadSceneArchive("K03", 3), 1);
  registerLoaded();
  ASSERT_EQ(sound->effectTable.count(kSceneSound), 1u);
  engine.ReleaseSceneData(0, 1);
  EXPECT_EQ(sound->effectTable.count(kSceneSound), 0u);
  EXPECT_EQ(engine.Shutdown(), 1);
}

TEST_F(GameEngineTest, TheInteractiveSetKeepsItemsUntilItemsTooAreDropped) {
  ASSERT_EQ(engine.Init(), 1);
  FillTheMaps();
  ASSERT_TRUE(engine.IsHotObject(kItem));
  ASSERT_TRUE(engine.IsHotObject(kSceneSprite));

  // The arguments are an id, a flag for all, and a flag for items too. With all set the id is 0.
  engine.RemoveHotObject(0, 1, 0);
  EXPECT_TRUE(engine.IsHotObject(kItem)) << "inventory items stay interactive at a scene's end";
  EXPECT_FALSE(engine.IsHotObject(kSceneSprite));

  // After this the set still holds an id whose object is gone, so a hot id is no proof that an
  // object exists.
  engine.TakeItem(0, 1);
  EXPECT_EQ(engine.itemObjects, nullptr);
  EXPECT_EQ(engine.itemResources->FindResource(kItemPicture), nullptr);
  EXPECT_TRUE(frame.stateMachine->GetHeldList().empty());
  EXPECT_TRUE(engine.IsHotObject(kItem)) << "taking every item leaves the ids in the set";

  engine.RemoveHotObject(0, 1, 1);
  EXPECT_FALSE(engine.IsHotObject(kItem));
  // Once the last id is gone the set itself is deleted and its pointer is null, so users have to
  // expect null and not just an empty set.
  EXPECT_EQ(engine.hotObjects, nullptr);
  EXPECT_EQ(engine.Shutdown(), 1);
}

TEST_F(GameEngineTest, TakingOneItemMakesItUninteractiveAndReleasesItsPicture) {
  ASSERT_EQ(engine.Init(), 1);
  FillTheMaps();
  // Unlike taking everything, taking by id also removes the id from the interactive set.
  EXPECT_EQ(engine.TakeItem(kItem, 0), 1);
  EXPECT_FALSE(engine.IsHotObject(kItem));
  EXPECT_TRUE(engine.IsHotObject(kSceneSprite));
  EXPECT_EQ(engine.FindItemObject(kItem), nullptr);
  EXPECT_EQ(engine.itemResources->FindResource(kItemPicture), nullptr);
  EXPECT_EQ(frame.stateMachine->GetHeldFlag(kItem), 0);
  EXPECT_EQ(engine.TakeItem(0xA9999, 0), 0) << "an undeclared item is refused";
  EXPECT_EQ(engine.Shutdown(), 1);
}

// Gives may be repeated: a second give of a held item changes nothing, also
// for an item whose picture is missing (it has no object to be found by), so
// one take leaves nothing of it for a savegame to store.
TEST_F(GameEngineTest, GivingAHeldItemAgainChangesNothing) {
  ASSERT_EQ(engine.Init(), 1);
  constexpr ItemId kPictureless = 0xA2F01;
  frame.stateMachine->DeclareItem(kItem, kItemPicture);
  // No picture exists under this data id, yet the gives below succeed and the item counts as held.
  frame.stateMachine->DeclareItem(kPictureless, 0x42F99);
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(engine.GiveItem(kItem), 1);
    EXPECT_EQ(engine.GiveItem(kPictureless), 1);
  }
  // Six gives leave two ids, in the order of the first gives.
  EXPECT_EQ(frame.stateMachine->GetHeldList(), (std::vector<ItemId>{kItem, kPictureless}));
  EXPECT_EQ(engine.TakeItem(kPictureless, 0), 1);
  EXPECT_EQ(frame.stateMachine->GetHeldList(), (std::vector<ItemId>{kItem}));
  EXPECT_EQ(frame.stateMachine->GetHeldFlag(kPictureless), 0);
  EXPECT_EQ(engine.GiveItem(kPictureless), 1) << "a taken item can be given again";
  EXPECT_EQ(frame.stateMachine->GetHeldList(), (std::vector<ItemId>{kItem, kPictureless}));
  EXPECT_EQ(engine.Shutdown(), 1);
}

TEST_F(GameEngineTest, RemovingMusicUnloadsWhatWasLoadedAndDeletesTheEntries) {
  ASSERT_EQ(engine.Init(), 1);
  FillTheMaps();
  ASSERT_NE(engine.musicResources->FindResource(0x2000001), nullptr);
  // Points the fade at the very entry that is deleted next, to show that RemoveMusic clears it.
  engine.fadingMusic = engine.FindMusicEntry(0xC0001);

  engine.RemoveMusic(0xC0001, 0);
  EXPECT_EQ(engine.FindMusicEntry(0xC0001), nullptr);
  EXPECT_EQ(engine.musicResources->FindResource(0x2000001), nullptr);
  EXPECT_EQ(engine.fadingMusic, nullptr) << "no pointer to a deleted entry is kept";
  EXPECT_NE(engine.FindMusicEntry(0xC0002), nullptr);

  engine.RemoveMusic(0, 1);
  EXPECT_EQ(engine.musicEntries, nullptr);
  // This tune was registered by FillTheMaps, but its entry went with the rest; LoadMusic must also
  // cope with the null map.
  EXPECT_EQ(engine.LoadMusic(0xC0002, 1), 0) << "an unregistered tune loads nothing";
  EXPECT_EQ(engine.Shutdown(), 1);
}

TEST_F(GameEngineTest, WithoutTheGlobalArchiveTheHeroHasNoAnimationsAndInitStillSucceeds) {
  game.Remove("K38.KRF");
  // SetUp located the data while the archive was still there, so it is done again. The result of 1
  // shows that this archive is not required.
  ASSERT_EQ(frame.LocateData(), 1);
  ASSERT_EQ(engine.Init(), 1);
  for (const auto& set : engine.hero->sets) EXPECT_TRUE(set.empty());
  EXPECT_TRUE(engine.hero->stepSounds1.empty());
  EXPECT_EQ(engine.Shutdown(), 1);
}

}  // namespace
