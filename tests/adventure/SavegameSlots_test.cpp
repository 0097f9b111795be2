/*
 * Runs the savegame slots against real files in a folder of its own for each test: listing,
 * saving, previewing, loading and the handling of bad files. A save takes the frame's state
 * machine, adds what the fake game records and a picture of the screen, and writes a file that the
 * tests read back with the game's own loader. A load goes the other way and ends in the fake's
 * list of visited scenes. The slot list, the story's slot and the autosave skip live in the slots
 * object and carry over from step to step within a test. Files placed behind its back show up in
 * the list only after a refresh.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "adventure/CDialogEngine.h"
#include "adventure/CGAMLoader.h"
#include "adventure/CGame.h"
#include "adventure/CHarfellFrame.h"
#include "adventure/CStateMachine.h"
#include "adventure/ISavegameGame.h"
#include "adventure/SavegameSlots.h"
#include "adventure/SceneId.h"
#include "engine/CBitmap.h"
#include "engine/CSprite.h"
#include "platform/AtomicWriter.h"
#include "platform/File.h"
#include "tests/fixtures/GameFolder.h"
#include "tests/fixtures/HeadlessScreen.h"
#include "tests/fixtures/SavegameWriter.h"

namespace fs = std::filesystem;

namespace {

// The one story variable in these tests. Giving it a new value before each step shows whether a
// file or the running game holds the older or the newer state.
constexpr StateVarId kVar = 0x10301;
constexpr SceneId kScene = 0x10003;

// Stands in for the running game: it notes what it is asked to do and carries nothing out, so any
// change to the state machine during a load comes from the slot code.
class FakeGame : public ISavegameGame {
 public:
  // Fixed values that occur nowhere else in the setup; finding 123, 456 and 3 in a file proves
  // that the running game was asked before the file was written.
  void RecordRunningGame(CStateMachine& state) override {
    ++recorded;
    state.SetHeroPosition(123, 456);
    state.SetHeroState(7);
    state.SetScrollPosition(40, 0);
    state.SetInterfaceWord(3);
  }
  // Decides which saved scenes a load may go to. SCENE_INTRO and 0x7777 are not in the set, which
  // the refusal test relies on.
  int IsLoadableScene(SceneId scene) override { return loadable.count(scene) ? 1 : 0; }
  void GoToScene(SceneId scene) override { wentTo.push_back(scene); }
  void StopFilm() override { ++filmsStopped; }
  int recorded = 0;
  int filmsStopped = 0;
  std::vector<SceneId> wentTo;
  std::set<SceneId> loadable{kScene, SCENE_MAIN_MENU, 0x10004};
};

class SavegameSlotsTest : public ::testing::Test {
 protected:
  // BROKEL_DATA moves the user data folder below the test's own folder, so the fallback saves land
  // there and not in the real user's files.
  void SetUp() override {
    ::setenv("BROKEL_DATA", (folder.root / "data").c_str(), 1);
    // The state machine has to exist first because the dialog engine is constructed on it.
    frame.stateMachine = new CStateMachine;
    frame.dialogEngine = new CDialogEngine(frame.stateMachine);
    frame.stateMachine->DeclareVariable(kVar, 0);
    frame.stateMachine->SetCurrentScene(kScene);
    slots.SetGame(&game);
    // The injected failure is a static setting that outlives a test, so it is switched off with -1
    // both here and in TearDown, even after a test that stopped halfway.
    plat::AtomicWriter::InjectFailureAfter(-1);
  }
  void TearDown() override {
    plat::AtomicWriter::InjectFailureAfter(-1);
    ::unsetenv("BROKEL_DATA");
  }
  fs::path Primary(int slot) const { return folder.root / "SaveGame" / Name(slot); }
  fs::path Fallback(int slot) const { return folder.root / "data" / "Wendmarch" / "Feldharrow" / "SaveGame" / Name(slot); }
  // The slot number is padded to two digits, so slot 7 is Savegame07.gam. Without its extension
  // this is also the name an automatic save gets.
  static std::string Name(int slot) {
    char n[32];
    std::snprintf(n, sizeof n, "Savegame%02d.gam", slot);
    return n;
  }
  // A savegame of the format's own writer.
  static void Put(const fs::path& path, const std::string& name, uint32_t scene = kScene) {
    // Goes around the slots object, so a test can place any name or scene in any path, including
    // one that is not a slot.
    fixtures::Savegame s = fixtures::MinimalSavegame();
    s.Name(name);
    s.currentScene = scene;
    ASSERT_TRUE(fixtures::WriteFile(path.string(), fixtures::SavegameFile(s)));
  }
  // Gives an empty vector when the file can't be read. Two failed reads would compare equal, so a
  // caller must make sure that the first result is not empty.
  static std::vector<uint8_t> Bytes(const fs::path& path) {
    std::vector<uint8_t> b;
    plat::ReadWholeFile(path.string(), b);
    return b;
  }
  // The caller owns the returned game. Null stands for a file that is absent, is refused by the
  // loader or does not unpack; the last case frees the half-read game here.
  static CGame* Read(const fs::path& path) {
    auto file = plat::OpenRead(path.string());
    if (!file) return nullptr;
    CGame* g = CGAMLoader::ReadGame(*file);
    if (g && !g->Unpack()) {
      delete g;
      return nullptr;
    }
    return g;
  }
  // The whole screen in one colour, shown.
  void ShowColour(uint8_t r, uint8_t g, uint8_t b) {
    screen.draw.FillScreen(screen.draw.MakeColor(r, g, b), 0);
    screen.draw.Present();
  }

  fixtures::GameFolder folder{::testing::UnitTest::GetInstance()->current_test_info()->name(), false};
  fixtures::HeadlessScreen screen{800, 600};
  CHarfellFrame frame;
  FakeGame game;
  // Declared last because it points to the frame and the screen, and through SetGame to the fake,
  // so it is destroyed before any of them.
  SavegameSlots slots{&frame, &screen.draw};
};

TEST_F(SavegameSlotsTest, ListingCountsUpToTheLastReadableSlot) {
  struct Case {
    std::vector<int> present;
    int32_t count;
    int32_t newSlot;  // where SaveNewGame writes, -1: it refuses
  };
  // The count is the last readable slot plus one, gaps included, and a new game goes behind it and
  // never into a gap. With slots 0, 1 and 4 the count is 5 and the new game takes slot 5. With
  // only slot 7 the count is 8, so saving is refused although slots 0 to 6 are empty.
  const Case cases[] = {{{}, 0, 0}, {{0, 1, 4}, 5, 5}, {{7}, 8, -1}, {{0, 1, 2, 3, 4, 5, 6, 7}, 8, -1}};
  for (const Case& c : cases) {
    // SaveNewGame left a file behind in the round before, so each case starts from a removed
    // folder.
    fs::remove_all(folder.root / "SaveGame");
    for (int s : c.present) Put(Primary(s), "Game" + std::to_string(s));
    slots.RefreshSavegameList();
    SCOPED_TRACE(c.count);
    ASSERT_EQ(slots.GetSavegameCount(), c.count);
    for (int32_t i = 0; i < c.count; ++i) {
      const bool there = std::find(c.present.begin(), c.present.end(), i) != c.present.end();
      EXPECT_EQ(slots.Names()[static_cast<size_t>(i)], there ? "Game" + std::to_string(i) : "");
    }
    EXPECT_EQ(slots.HasFreeSlot(), c.newSlot >= 0 ? 1 : 0);
    EXPECT_EQ(slots.SaveNewGame(), c.newSlot >= 0 ? 1 : 0);
    if (c.newSlot >= 0) {
      EXPECT_EQ(slots.GetCurrentSlot(), c.newSlot);
      EXPECT_TRUE(fs::exists(Primary(c.newSlot)));
      // The save has to bring the list up to date without a refresh: a count of 5 with a new game
      // in slot 5 becomes 6.
      EXPECT_EQ(slots.GetSavegameCount(), c.count < c.newSlot + 1 ? c.newSlot + 1 : c.count);
    }
  }
  // The two values just outside the valid slots 0 to 7.
  for (int32_t bad : {-1, 8}) {
    EXPECT_EQ(slots.SaveGameInSlot(bad), 0);
    EXPECT_EQ(slots.LoadSlot(bad), 0);
  }
  EXPECT_FALSE(fs::exists(folder.root / "data")) << "the fallback folder is not used while SaveGame is writable";
}

TEST_F(SavegameSlotsTest, NewSaveCarriesTheGameTheNameAndAThumbnailOfTheScreen) {
  slots.RefreshSavegameList();
  // Until a save or load has chosen the story's slot, the autosave has no place to write to. It
  // returns 0 and must not even create the folder.
  EXPECT_EQ(slots.SaveToSlot(), 0) << "no story slot yet";
  EXPECT_FALSE(fs::exists(folder.root / "SaveGame"));
  frame.stateMachine->SetVariable(kVar, 11);
  frame.SetDifficulty(3);
  ShowColour(255, 0, 0);
  ASSERT_EQ(slots.SaveNewGame(), 1);
  EXPECT_EQ(game.recorded, 1);
  std::unique_ptr<CGame> saved(Read(Primary(0)));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->GetName(), "Savegame00");
  EXPECT_EQ(saved->GetCurrentScene(), kScene);
  EXPECT_EQ(saved->Variables().at(kVar), 11);
  EXPECT_EQ(saved->GetDifficulty(), 3);
  int32_t x = 0, y = 0;
  saved->GetHeroPosition(x, y);
  EXPECT_EQ(x, 123);
  EXPECT_EQ(y, 456);
  EXPECT_EQ(saved->GetInterfaceWord(), 3);
  CBitmap* thumb = saved->GetThumbnail();
  ASSERT_NE(thumb, nullptr);
  EXPECT_EQ(thumb->width, 168u);
  EXPECT_EQ(thumb->height, 118u);
  EXPECT_EQ(thumb->bits, 24);
  // Steps to row 50, column 80: a row of 168 pixels with 3 bytes each takes 504 bytes, so the
  // offset is 50 * 504 + 240 = 25440. The bytes of a pixel are stored blue, green, red, which
  // makes px[2] the red one. The limits are loose because a colour may lose precision on its way
  // through the screen.
  const uint8_t* px = static_cast<const uint8_t*>(thumb->data) + 50 * CBitmap::StrideFor(168, 24) + 3 * 80;
  EXPECT_GT(px[2], 200) << "red";
  EXPECT_LT(px[1], 30);
  EXPECT_EQ(slots.Names(), std::vector<std::string>{"Savegame00"});

  // Overwrite: the same slot takes the game as it is now.
  frame.stateMachine->SetVariable(kVar, 12);
  ShowColour(0, 0, 255);
  // Both the variable and the screen colour have changed since the first save, so an old state or
  // an old thumbnail would show up in the file.
  ASSERT_EQ(slots.SaveGameInSlot(0), 1);
  saved.reset(Read(Primary(0)));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->Variables().at(kVar), 12);
  EXPECT_GT(static_cast<const uint8_t*>(saved->GetThumbnail()->data)[50 * CBitmap::StrideFor(168, 24)], 200) << "blue";
}

TEST_F(SavegameSlotsTest, PreviewShowsTheThumbnailLoadRestoresAndTheNextAutosaveIsSkipped) {
  ShowColour(0, 255, 0);
  frame.stateMachine->SetVariable(kVar, 5);
  ASSERT_EQ(slots.SaveGameInSlot(2), 1);
  // The running game now differs from the file in variable and scene: 99 against 5, and 0x10004
  // against kScene. A preview must leave the running values alone and a load must replace them.
  frame.stateMachine->SetVariable(kVar, 99);
  frame.stateMachine->SetCurrentScene(0x10004);

  // Preview: the thumbnail is up, registered under its id; the game is untouched.
  ASSERT_EQ(slots.LoadSavegamePreview(2), 1);
  ASSERT_NE(slots.PreviewGame(), nullptr);
  // The sprite, the display's entry and the preview game all use the same bitmap object, so the
  // preview game has to live as long as its thumbnail is shown.
  EXPECT_EQ(slots.ThumbnailSprite()->bitmap, slots.PreviewGame()->GetThumbnail());
  EXPECT_EQ(slots.ThumbnailSprite()->visible, 1);
  const auto* entry = screen.draw.FindEntry(SavegameSlots::kThumbnailId);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->bitmap, slots.PreviewGame()->GetThumbnail());
  EXPECT_EQ(frame.stateMachine->GetVariable(kVar), 99);

  // Load.
  frame.SetGameProgress(GAME_PROGRESS_NONE);
  // The fake's GoToScene only notes the scene, so the current scene checked below must have been
  // restored from the file by the load itself.
  ASSERT_EQ(slots.LoadSlot(2), 1);
  EXPECT_EQ(frame.stateMachine->GetVariable(kVar), 5);
  EXPECT_EQ(frame.stateMachine->GetCurrentScene(), kScene);
  EXPECT_EQ(frame.stateMachine->TestRestorePending(0), 1) << "the next scene entry puts the hero back";
  EXPECT_EQ(game.wentTo, std::vector<SceneId>{kScene});
  EXPECT_EQ(frame.GetGameProgress(), GAME_PROGRESS_RUNNING);
  EXPECT_EQ(game.filmsStopped, 1);
  EXPECT_EQ(slots.GetCurrentSlot(), 2);

  // The autosave of the loaded scene's entry writes nothing; the next one does.
  const auto before = fs::last_write_time(Primary(2));
  const auto bytes = Bytes(Primary(2));
  frame.stateMachine->SetVariable(kVar, 6);
  // The skipped autosave still reports success. The variable is already 6, so a write would change
  // the bytes, and the write time would give away a rewrite with the same content. The skip is
  // used up by this one call.
  EXPECT_EQ(slots.SaveToSlot(), 1);
  EXPECT_EQ(Bytes(Primary(2)), bytes);
  EXPECT_EQ(fs::last_write_time(Primary(2)), before);
  EXPECT_EQ(slots.SaveToSlot(), 1);
  std::unique_ptr<CGame> saved(Read(Primary(2)));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->Variables().at(kVar), 6);
  EXPECT_EQ(saved->GetName(), "Savegame02");
}

TEST_F(SavegameSlotsTest, AFailedWriteKeepsTheOldFileAndReportsIt) {
  ASSERT_EQ(slots.SaveGameInSlot(1), 1);
  // A read that failed would also give an empty vector, and the comparison after the failed write
  // would then prove nothing.
  const auto bytes = Bytes(Primary(1));
  ASSERT_FALSE(bytes.empty());
  frame.stateMachine->SetVariable(kVar, 77);
  // The variable and the name both differ from the file's, so a write that got through would be
  // seen in the bytes.
  plat::AtomicWriter::InjectFailureAfter(100);
  EXPECT_EQ(slots.WriteSavegame(1, "Broken"), 0);
  plat::AtomicWriter::InjectFailureAfter(-1);
  EXPECT_EQ(Bytes(Primary(1)), bytes);
  // Savegame01.gam must be the only entry left in the folder.
  for (const auto& e : fs::directory_iterator(folder.root / "SaveGame"))
    EXPECT_EQ(e.path().filename(), Name(1)) << "no temporary file is left";
}

TEST_F(SavegameSlotsTest, ADamagedFileIsListedEmptyNeverLoadedAndKeptAsideBeforeItsSlotIsWritten) {
  const std::vector<uint8_t> garbage(300, 0x5A);
  ASSERT_TRUE(fixtures::WriteFile(Primary(2).string(), garbage));
  Put(Primary(3), "Fine");
  slots.RefreshSavegameList();
  // The damaged file in slot 2 looks just like the gaps at 0 and 1, while slot 3 still brings the
  // count to 4.
  EXPECT_EQ(slots.Names(), (std::vector<std::string>{"", "", "", "Fine"}));
  // Only a slot whose savegame reads back is readable: not the gaps, not
  // the damaged file, nothing past the count or outside the slots.
  for (int32_t slot = -1; slot <= SavegameSlots::kSlotCount; ++slot)
    EXPECT_EQ(slots.IsSlotReadable(slot), slot == 3 ? 1 : 0) << slot;

  frame.stateMachine->SetVariable(kVar, 42);
  frame.SetGameProgress(GAME_PROGRESS_NONE);
  // The load must fail before it touches anything: variable, pending restore, progress and scene
  // stay as they were, no autosave skip is set and the slot does not become the story's.
  EXPECT_EQ(slots.LoadSlot(2), 0);
  EXPECT_EQ(frame.stateMachine->GetVariable(kVar), 42);
  EXPECT_EQ(frame.stateMachine->IsRestorePending(), 0);
  EXPECT_EQ(frame.GetGameProgress(), GAME_PROGRESS_NONE);
  EXPECT_TRUE(game.wentTo.empty());
  EXPECT_EQ(slots.GetAutosaveSkip(), 0);
  EXPECT_EQ(slots.GetCurrentSlot(), -1);

  // Saving over a damaged file is allowed, but its bytes are first moved to a name with .damaged
  // added, so nothing the player might still want is overwritten.
  ASSERT_EQ(slots.SaveGameInSlot(2), 1);
  const fs::path aside = Primary(2).string() + ".damaged";
  ASSERT_TRUE(fs::exists(aside));
  EXPECT_EQ(Bytes(aside), garbage);
  EXPECT_EQ(slots.Names()[2], "Savegame02");
  EXPECT_EQ(slots.IsSlotReadable(2), 1);
  // A second damaged file in the same slot gets a name of its own.
  ASSERT_TRUE(fixtures::WriteFile(Primary(2).string(), garbage));
  // The first file set aside must survive as well, so the second one gets the ending .damaged-2.
  ASSERT_EQ(slots.SaveGameInSlot(2), 1);
  EXPECT_TRUE(fs::exists(Primary(2).string() + ".damaged-2"));
  EXPECT_EQ(Bytes(aside), garbage);
}

TEST_F(SavegameSlotsTest, ALoadThatNamesNoSceneToGoToChangesNothing) {
  // Both savegames are well formed; what rules them out is that the fake does not accept their
  // scenes as loadable.
  for (SceneId scene : {SCENE_INTRO, SceneId{0x7777}}) {
    Put(Primary(0), "Odd", scene);
    frame.stateMachine->SetVariable(kVar, 8);
    EXPECT_EQ(slots.LoadSlot(0), 0) << std::hex << scene;
    EXPECT_EQ(frame.stateMachine->GetCurrentScene(), kScene);
    EXPECT_EQ(frame.stateMachine->IsRestorePending(), 0);
    EXPECT_TRUE(game.wentTo.empty());
  }
}

TEST_F(SavegameSlotsTest, AnUnwritableSaveGameFolderSendsSavesToTheUserDataFolderWhichTakesPrecedence) {
  // A file where the folder should be: nothing can be written there.
  Put(folder.root / "SaveGame", "x");
  // A second slots object is created once the obstacle is in place, so it meets the blocked folder
  // from its very first use.
  SavegameSlots blocked{&frame, &screen.draw};
  blocked.SetGame(&game);
  ASSERT_EQ(blocked.SaveGameInSlot(0), 1);
  EXPECT_TRUE(fs::exists(Fallback(0)));
  EXPECT_EQ(blocked.Names(), std::vector<std::string>{"Savegame00"});

  // Both folders: the user data folder's slot wins, the other's are still read.
  fs::remove(folder.root / "SaveGame");
  Put(Primary(0), "Old");
  Put(Primary(1), "OnlyHere");
  blocked.RefreshSavegameList();
  // "Savegame00" comes from the user data folder and hides "Old"; slot 1 has no file there, so the
  // one in SaveGame is listed.
  EXPECT_EQ(blocked.Names(), (std::vector<std::string>{"Savegame00", "OnlyHere"}));
  frame.stateMachine->SetVariable(kVar, 1);
  ASSERT_EQ(blocked.LoadSlot(1), 1);
  EXPECT_EQ(game.wentTo, std::vector<SceneId>{kScene});
  // A slot that lives in the user data folder is written there again.
  ASSERT_EQ(blocked.SaveGameInSlot(0), 1);
  // SaveGame is writable by now, yet its slot 0 must still carry the name "Old"; a save that went
  // there would have renamed it to "Savegame00".
  std::unique_ptr<CGame> old(Read(Primary(0)));
  ASSERT_TRUE(old);
  EXPECT_EQ(old->GetName(), "Old");
}

}  // namespace
