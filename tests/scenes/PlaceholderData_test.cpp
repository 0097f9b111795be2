// The placeholder scene archives and the story dialogue built from the scene
// files' tables and contributions: what each archive holds as the game's
// loaders read it, pages whose objects stay apart, the merge's refusals and
// the lines the scenes rely on.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "adventure/CActionControl.h"
#include "adventure/CDialogEngine.h"
#include "adventure/CStateMachine.h"
#include "adventure/GameEventCode.h"
#include "engine/CBitmap.h"
#include "engine/CFrameDesc.h"
#include "engine/CResourceManager.h"
#include "tests/fixtures/FolderPaths.h"
#include "tests/fixtures/KrfWriter.h"
#include "tests/fixtures/PlaceholderData.h"
#include "tests/fixtures/PlaceholderScenes.h"

namespace fs = std::filesystem;
using fixtures::DialogueContribution;
using fixtures::K41Content;
using fixtures::PhClass;
using fixtures::PhObject;
using fixtures::PlaceholderScene;

namespace {

// The process id and the tag keep test processes and tests out of each other's folders. The path
// is cleared before it is made, so files left by an earlier process with the same id cannot be
// read as this run's.
fs::path TempFolder(const std::string& tag) {
  const fs::path p = fs::temp_directory_path() / ("brokel-placeholder-" + std::to_string(::getpid()) + "-" + tag);
  fs::remove_all(p);
  fs::create_directories(p);
  return p;
}

TEST(PlaceholderScenes, TheBookAndTheMapAreThere) {
  ASSERT_NE(fixtures::FindPlaceholderScene("K00"), nullptr);
  ASSERT_NE(fixtures::FindPlaceholderScene("K01"), nullptr);
  std::set<std::string> archives;
  for (const PlaceholderScene& s : fixtures::PlaceholderScenes()) {
    // insert reports false in its second member when the name is already in the set, so a repeated
    // archive fails here by name.
    EXPECT_TRUE(archives.insert(s.archive).second) << s.archive << " twice";
    // The mask drops bits 8 to 15 and keeps the rest, so the byte that may differ between scenes
    // is ignored: 0x20501 & 0xFFFF00FF gives 0x20001.
    EXPECT_EQ(s.backgroundId & 0xFFFF00FFu, 0x20001u) << s.archive;
  }
}

// Every data id of a table is in its archive as the loaders make it: sheets
// with their frame count, each frame opaque over its rectangle (or its
// opaque part), the background at its size; sounds as sounds.
TEST(PlaceholderScenes, EachArchiveHoldsEveryIdOfItsTableWithItsFrames) {
  const fs::path folder = TempFolder("archives");
  fixtures::FolderPaths paths(folder.string());
  for (const PlaceholderScene& scene : fixtures::PlaceholderScenes()) {
    SCOPED_TRACE(scene.archive);
    const std::vector<fixtures::KrfEntry> entries = fixtures::SceneArchiveEntries(scene);
    ASSERT_FALSE(entries.empty()) << "the GUI face is missing";
    // The archive goes through a real file: it is written as the scene's name plus .KRF in the
    // folder that paths was given, then loaded below by its bare name.
    ASSERT_TRUE(fixtures::WriteFile((folder / (scene.archive + ".KRF")).string(), fixtures::KrfArchive(entries)));
    CResourceManager archive;
    archive.Init();
    archive.SetFrameLink(&paths);
    ASSERT_EQ(archive.LoadArchive(scene.archive, 3), 1);
    CResource* background = archive.FindResource(scene.backgroundId);
    ASSERT_NE(background, nullptr);
    CBitmap* ground = CResourceManager::BitmapOf(*background);
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->width, static_cast<uint32_t>(scene.width));
    EXPECT_EQ(ground->height, static_cast<uint32_t>(scene.height));
    for (const PhObject& row : scene.objects) {
      // A row without data has nothing to look up in the archive, so it must be of class kNone and
      // the remaining checks are skipped.
      if (row.dataId == 0) {
        EXPECT_EQ(row.cls, PhClass::kNone) << std::hex << row.objectId;
        continue;
      }
      CResource* r = archive.FindResource(row.dataId);
      ASSERT_NE(r, nullptr) << std::hex << row.dataId;
      // For sounds only the presence of the id is checked; the bitmap and frame table checks that
      // follow are for sheets.
      if (row.cls == PhClass::kLoop || row.cls == PhClass::kOneShot) continue;
      CBitmap* sheet = CResourceManager::BitmapOf(*r);
      CFrameDesc* frames = CResourceManager::FrameTableOf(*r);
      ASSERT_NE(sheet, nullptr) << std::hex << row.dataId;
      ASSERT_NE(frames, nullptr) << std::hex << row.dataId;
      EXPECT_EQ(frames->Count(), static_cast<uint32_t>(row.frames)) << std::hex << row.dataId;
      // Frames lie side by side on a sheet, so its width is the sum of theirs and its height that
      // of the tallest: frames of 30x20 and 40x25 need a sheet of 70x25.
      int32_t sheetW = 0, sheetH = 0;
      for (int32_t f = 0; f < row.frames; ++f) {
        sheetW += row.FrameWidth(f);
        sheetH = std::max(sheetH, row.FrameHeight(f));
      }
      EXPECT_EQ(sheet->width, static_cast<uint32_t>(sheetW)) << std::hex << row.dataId;
      EXPECT_EQ(sheet->height, static_cast<uint32_t>(sheetH)) << std::hex << row.dataId;
      // Opaque exactly over its part, see-through around it.
      int wrong = 0;
      // x0 is where frame f begins on the sheet. The step adds the width of the frame just done
      // before f moves on; the other way round it would add the next frame's width. Rows run to
      // the sheet's height, so the strip under a shorter frame is compared too. A pixel is wrong
      // when "should be opaque" and "has the key colour" agree, both true or both false.
      for (int32_t f = 0, x0 = 0; f < row.frames; x0 += row.FrameWidth(f), ++f)
        for (int32_t y = 0; y < sheetH; ++y)
          for (int32_t x = 0; x < row.FrameWidth(f); ++x)
            wrong += row.OpaqueAt(f, x, y) == (sheet->Row(static_cast<uint32_t>(y))[x0 + x] == fixtures::PH_KEY);
      // Mismatches are counted and checked once per row of the table, so a bad sheet gives one
      // failure and not one for each pixel.
      EXPECT_EQ(wrong, 0) << std::hex << row.dataId;
    }
    archive.Shutdown();
  }
  fs::remove_all(folder);
}

// Objects that show together never overlap, so each can be seen and
// clicked; everything lies on the background.
TEST(PlaceholderScenes, ObjectsOfOnePageStayApartOnTheBackground) {
  for (const PlaceholderScene& scene : fixtures::PlaceholderScenes()) {
    SCOPED_TRACE(scene.archive);
    int checked = 0;
    for (size_t i = 0; i < scene.objects.size(); ++i) {
      const PhObject& a = scene.objects[i];
      // Sounds take no room on a page, so they are left out here. One met as b below is not
      // filtered by class, only by its pages.
      if (a.cls == PhClass::kLoop || a.cls == PhClass::kOneShot) continue;
      const fixtures::PhRect p = a.Placed();
      EXPECT_TRUE(p.x >= 0 && p.y >= 0 && p.x < scene.width && p.y < scene.height) << std::hex << a.objectId;
      // Starting at i + 1 takes each pair once and never sets an object against itself.
      for (size_t j = i + 1; j < scene.objects.size(); ++j) {
        const PhObject& b = scene.objects[j];
        // pages is a set of bits, one for each page an object shows on. Pages 3 and 6 share bit 2,
        // so such a pair must stay apart; 1 and 6 share none and may lie on the same spot.
        if ((a.pages & b.pages) == 0) continue;
        ++checked;
        EXPECT_FALSE(p.Overlaps(b.Placed())) << std::hex << a.objectId << " and " << b.objectId;
      }
    }
    // Without this, a scene whose objects never share a page would pass with nothing compared.
    EXPECT_GT(checked, 0);
  }
}

// Builds one side of a merge from bare ids. A key that is given goes to every node of the part; an
// empty one lets each node get a key made from its number and the owner's archive.
DialogueContribution Part(const std::string& owner, std::vector<uint32_t> nodes, std::vector<uint32_t> objects,
                          std::vector<std::pair<uint32_t, uint32_t>> responses, std::string key = "") {
  DialogueContribution c{owner, {}};
  // The key is set on the node that AddSceneNode has just added. Only the owner "K05 first" gets
  // K05 in its made key, any other owner K06, so the case where both parts give node 8 is about
  // the node and not about a shared key.
  for (uint32_t n : nodes)
    fixtures::AddSceneNode(c.content, "K05", n, "BROKEL", "Line.", {{fixtures::HeroLine(), 0}}).speechKey =
        key.empty() ? fixtures::SceneSpeechKey("BROKEL", owner == "K05 first" ? "K05" : "K06", n) : key;
  for (uint32_t o : objects) fixtures::AddObjectStrings(c.content, o, "thing");
  // The candidate list is the same for every response, since these cases turn on the pair of ids.
  for (auto [a, b] : responses) fixtures::AddResponse(c.content, a, b, {1});
  return c;
}

TEST(StoryDialogue, TheMergeRefusesWhatTwoContributionsBothGive) {
  struct Case {
    const char* what;
    DialogueContribution first, second;
    std::string refusal;  // empty: merged
  };
  // Each refused case clashes in one kind of id. The clash often stands second in the second
  // part's list, as with nodes {9, 8}, so a merge that looked only at the first entry would be
  // caught. The response cases show that a pair is ordered: (2, 0x20501) does not clash with
  // (0x20501, 2).
  const Case cases[] = {
      {"a node", Part("K05 first", {7, 8}, {}, {}), Part("K06 second", {9, 8}, {}, {}),
       "node 8 is given by K05 first and by K06 second"},
      {"an object's strings", Part("K05 first", {}, {0x20501}, {}), Part("K06 second", {}, {0x20601, 0x20501}, {}),
       "the strings of object 0x20501 is given by K05 first and by K06 second"},
      {"a response", Part("K05 first", {}, {}, {{0x20501, 2}}), Part("K06 second", {}, {}, {{2, 0x20501}, {0x20501, 2}}),
       "the response 0x20501 0x2 is given by K05 first and by K06 second"},
      {"a speech key", Part("K05 first", {7}, {}, {}, "BROKEL_L05_0007"), Part("K06 second", {8}, {}, {}, "BROKEL_L05_0007"),
       "speech key BROKEL_L05_0007 is given by K05 first and by K06 second"},
      {"distinct ids, a pair the other way round", Part("K05 first", {7}, {0x20501}, {{0x20501, 2}}),
       Part("K06 second", {8}, {0x20601}, {{2, 0x20501}}), ""},
  };
  for (const Case& c : cases) {
    // Both are made anew for each case, so neither nodes nor a message from the case before can
    // leak into this one.
    K41Content merged;
    std::string error;
    const bool ok = fixtures::MergeDialogue({c.first, c.second}, &merged, &error);
    EXPECT_EQ(ok, c.refusal.empty()) << c.what;
    // This also covers the merged case: there the refusal is empty, so a successful merge must
    // leave the error empty.
    EXPECT_EQ(error, c.refusal) << c.what;
    if (ok) {
      EXPECT_EQ(merged.nodes.size(), c.first.content.nodes.size() + c.second.content.nodes.size()) << c.what;
      // The number fits the one case that merges, with one response from each part. A further
      // merging case with other responses needs its own count here.
      EXPECT_EQ(merged.responses.size(), 2u) << c.what;
    }
  }
}

// The merged story dialogue as the engine reads it: every scene line opens
// a node that exists, every key resolves, one command per spoken line, and
// the lines the book and the map rely on.
TEST(StoryDialogue, SceneLinesOpenTheirNodesWithTheEventsTheScenesHear) {
  K41Content story;
  std::string error;
  ASSERT_TRUE(fixtures::PlaceholderK41(&story, &error)) << error;
  // Declared before the engine that is given its address, so it is destroyed after it.
  CStateMachine state;
  CDialogEngine engine(&state);
  // The story is turned into the archive's payload bytes and read back by the engine's own
  // parsers, so the writing of the three tables is tested along with their content.
  const fixtures::Bytes nodes = fixtures::DlgNodesPayload(story.nodes);
  const fixtures::Bytes objects = fixtures::DlgObjectStringsPayload(story.objects);
  const fixtures::Bytes responses = fixtures::DlgResponsesPayload(story.responses);
  engine.ParseNodes(nodes.data(), nodes.size());
  engine.ParseObjectStrings(objects.data(), objects.size());
  engine.ParseResponses(responses.data(), responses.size());
  engine.BuildKeyTables();
  for (const auto& [id, node] : engine.Nodes()) {
    EXPECT_NE(engine.ParseSpeechId(node->speechKey), 0u) << id;
    // Bars part the lines, so there is one line more than there are bars: "A|B" has one bar and
    // needs two commands, and a text without a bar needs one.
    const size_t lines = static_cast<size_t>(std::count(node->text.begin(), node->text.end(), '|')) + 1;
    EXPECT_EQ(node->commands.size(), lines) << id;
    for (uint32_t link : node->links) EXPECT_NE(engine.FindNode(link), nullptr) << id << " links " << link;
  }
  for (const fixtures::DlgResponse& r : story.responses)
    if (r.a == 2 && r.b > 100) {
      for (uint32_t n : r.candidates) EXPECT_NE(engine.FindNode(n), nullptr) << "line " << r.b - 100;
    }

  struct Expect {
    uint32_t node;
    std::vector<uint32_t> links;
    std::vector<int32_t> kinds;  // per line: 1 a character, 2-5 the hero, 6-10 the same with an event
  };
  // An event adds 5 to a line's kind. Node 690 is thus two hero lines, the second with an event
  // (2, then 7), and 706 a single one with an event. These are the two answers that 581 links to.
  const Expect expected[] = {
      {19, {}, {2}}, {20, {}, {2}}, {581, {690, 706}, {1}}, {690, {}, {2, 7}}, {706, {}, {7}},
  };
  for (const Expect& e : expected) {
    const DialogNode* n = engine.FindNode(e.node);
    ASSERT_NE(n, nullptr) << e.node;
    EXPECT_TRUE(n->enabled) << e.node;
    EXPECT_EQ(n->links, e.links) << e.node;
    std::vector<int32_t> kinds;
    for (const auto& command : n->commands) kinds.push_back(command.kind);
    EXPECT_EQ(kinds, e.kinds) << e.node;
  }
  DialogObject* line581 = engine.FindObject(681);
  ASSERT_NE(line581, nullptr);
  EXPECT_EQ(line581->FixedSlot(2)->candidates, std::vector<uint32_t>{581});
}

// The interface archive as the game client uses it: the action selector
// opened at a point (its hotspot where the client puts it) shows its three
// parts apart, none under the pointer, each chosen where it is drawn and lit
// in the same place; the fonts draw the bar that parts a node's lines as a
// blank, so an answer offered with two lines reads as one.
TEST(InterfaceArchive, TheSelectorsPartsStandApartAndTheFontsHideTheLineBar) {
  const fs::path folder = TempFolder("interface");
  fixtures::FolderPaths paths(folder.string());
  const std::vector<fixtures::KrfEntry> entries = fixtures::PlaceholderK39();
  ASSERT_FALSE(entries.empty()) << "the GUI face is missing";
  ASSERT_TRUE(fixtures::WriteFile((folder / "K39.KRF").string(), fixtures::KrfArchive(entries)));
  CResourceManager archive;
  archive.Init();
  archive.SetFrameLink(&paths);
  ASSERT_EQ(archive.LoadArchive("K39", 3), 1);
  CResource* sheet = archive.FindResource(0x4F101);
  ASSERT_NE(sheet, nullptr);
  CActionControl selector;
  selector.SetFrameSheet(CResourceManager::FrameTableOf(*sheet));
  selector.SetBitmap(CResourceManager::BitmapOf(*sheet));
  selector.SetHotspot(85, 83);
  selector.SetVisible(1, 0);
  CObject target;
  selector.SetTarget(&target);
  // Two points, so that parts placed right for one position only would fail at the other.
  const POINT pointers[] = {{400, 300}, {200, 450}};
  for (const POINT& at : pointers) {
    selector.SetPosition(at.x, at.y);
    // Four boxes for three parts: index 0 stays unused, so a part's number is its index here as in
    // kParts.
    RECT boxes[4]{};
    for (int32_t p = 1; p <= 3; ++p) {
      const CActionControl::Part& part = CActionControl::kParts[p];
      // The selector is moved by the part's offset and given the part's frame, and screenRect is
      // read after that, so it is the box of this part alone.
      selector.SetPosition(at.x + part.dx, at.y + part.dy);
      selector.SetFrame(static_cast<uint32_t>(part.highlightFrame));
      const RECT lit = selector.screenRect;
      selector.SetFrame(static_cast<uint32_t>(part.normalFrame));
      boxes[p] = selector.screenRect;
      // Back to the opening point before the click below, which has to be judged from there and
      // not from the shifted place used for measuring.
      selector.SetPosition(at.x, at.y);
      EXPECT_EQ(lit, boxes[p]) << "part " << p;
      EXPECT_GE(boxes[p].Width(), 40) << "part " << p;
      EXPECT_GE(boxes[p].Height(), 40) << "part " << p;
      EXPECT_FALSE(boxes[p].Contains(at.x, at.y)) << "part " << p;
      const POINT centre{(boxes[p].left + boxes[p].right) / 2, (boxes[p].top + boxes[p].bottom) / 2};
      selector.OnInput(EVENT_LEFT_CLICK_OBJECT, centre.x, centre.y);
      EXPECT_EQ(selector.TakeResult(1), p) << "part " << p;
    }
    for (int32_t p = 1; p <= 3; ++p)
      for (int32_t q = p + 1; q <= 3; ++q) EXPECT_TRUE(plat::Intersect(boxes[p], boxes[q]).IsEmpty()) << p << " and " << q;
    // The pointer itself lies in none of the boxes, so a click there chooses nothing. The 0 also
    // shows that part 3's choice, taken just before, is not given out again.
    selector.OnInput(EVENT_LEFT_CLICK_OBJECT, at.x, at.y);
    EXPECT_EQ(selector.TakeResult(1), 0);
  }
  for (uint32_t fontId : {0x20F001u, 0x20F002u}) {
    CResource* font = archive.FindResource(fontId);
    ASSERT_NE(font, nullptr);
    const CBitmap* glyphs = CResourceManager::BitmapOf(*font);
    CFrameDesc* frames = CResourceManager::FrameTableOf(*font);
    ASSERT_NE(glyphs, nullptr);
    ASSERT_NE(frames, nullptr);
    // Frame c - 31 draws character c.
    const FrameRecord* bar = frames->Frame('|' - 31);
    // The space is character 32, so it is frame 1; the bar (124) is frame 93 and the letter l
    // (108) frame 77.
    const FrameRecord* blank = frames->Frame(' ' - 31);
    const FrameRecord* letter = frames->Frame('l' - 31);
    ASSERT_TRUE(bar && blank && letter);
    // The bar must be as wide as a space as well as empty, so that it leaves the same gap in a
    // line of text.
    EXPECT_EQ(bar->right - bar->left, blank->right - blank->left) << std::hex << fontId;
    // Counts the pixels of a frame that are not the key colour. The right and bottom edges are not
    // part of the frame.
    auto ink = [&](const FrameRecord* r) {
      int n = 0;
      for (int32_t y = r->top; y < r->bottom; ++y)
        for (int32_t x = r->left; x < r->right; ++x) n += glyphs->Row(static_cast<uint32_t>(y))[x] != fixtures::PH_KEY;
      return n;
    };
    EXPECT_EQ(ink(bar), 0) << std::hex << fontId;
    // The counter-check: a font whose sheet held no ink at all would pass the bar's test too.
    EXPECT_GT(ink(letter), 0) << std::hex << fontId;
  }
  archive.Shutdown();
  fs::remove_all(folder);
}

// Degraded data: the entries named are left out of their archive, the rest
// is written whole.
TEST(PlaceholderScenes, AnArchiveCanBeWrittenWithoutNamedEntries) {
  const fs::path folder = TempFolder("degraded");
  fixtures::PlaceholderOptions options;
  // Entries are named by archive and id; the archives not listed here are written in full.
  options.leaveOut["K01"] = {0x8010A, 0x800102};
  options.leaveOut["K44"] = {0x400002};
  std::string error;
  ASSERT_TRUE(fixtures::WritePlaceholderData(folder.string(), &error, options)) << error;
  fixtures::FolderPaths paths(folder.string());
  for (const char* name : {"K00", "K01"}) {
    CResourceManager archive;
    archive.Init();
    archive.SetFrameLink(&paths);
    ASSERT_EQ(archive.LoadArchive(name, 3), 1) << name;
    for (const PhObject& row : fixtures::FindPlaceholderScene(name)->objects) {
      if (row.dataId == 0) continue;
      // The archive's name is part of the test, so K00 must hold every id of its table even if one
      // equals an id left out of K01.
      const bool left = std::string(name) == "K01" && (row.dataId == 0x8010A || row.dataId == 0x800102);
      // Checked both ways: an id left out must not be found, and any other must be.
      EXPECT_EQ(archive.FindResource(row.dataId) == nullptr, left) << name << " " << std::hex << row.dataId;
    }
    archive.Shutdown();
  }
  // The film archive's directory: the other films stay, in their order.
  std::ifstream in(folder / "K44.KRF", std::ios::binary);
  // The extra brackets round the first iterator keep this from being read as the declaration of a
  // function.
  const fixtures::Bytes k44((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GE(k44.size(), 4u);
  std::vector<uint32_t> films;
  // Reads four bytes, lowest first, and gives 0 where fewer than four are left. Each byte is
  // widened before its shift so that the top one cannot overflow an int.
  const auto u32 = [&](size_t at) {
    return at + 4 <= k44.size() ? uint32_t(k44[at]) | uint32_t(k44[at + 1]) << 8 | uint32_t(k44[at + 2]) << 16 |
                                      uint32_t(k44[at + 3]) << 24
                                : 0u;
  };
  // The first four bytes give the directory's length, and its entries start at 4. An entry is a
  // four-byte id, a count byte and four bytes for each one counted, so a count of 2 makes a step
  // of 13. The walk ends at the stated length or where no whole id and count are left.
  for (size_t at = 4; at < 4 + u32(0) && at + 5 <= k44.size(); at += 5 + 4 * size_t{k44[at + 4]}) films.push_back(u32(at));
  // Vectors compare in order, so this catches a film moved as well as one lost, and 0x400002 must
  // be gone.
  EXPECT_EQ(films, (std::vector<uint32_t>{0x400001, 0x400003, 0x400005}));
  // Leaving entries out must not cost a file: K01 and K44 lose entries, yet the whole set of
  // archives is still written.
  for (const char* file : {"K38.KRF", "K39.KRF", "K40.KRF", "K41.KRF", "K42.KRF", "K43.KRF", "K44.KRF", "K45.KRF",
                           "K46.KRF", "K47.KRF", "K60.LOC"})
    EXPECT_TRUE(fs::exists(folder / file)) << file;
  fs::remove_all(folder);
}

}  // namespace
