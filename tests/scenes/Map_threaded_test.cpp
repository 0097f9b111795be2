// The world map in the running game: the real frame, clients, map and
// dialogue controls, a K01 and a story dialogue of the test's own, recording
// stand-ins for the places, and input given as a player gives it (the game
// pointer put on a world point, button presses injected into the window).
// A driver run on the map's event worker takes one step at a time and waits
// for the game's answer before the next.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "adventure/AllBuilders.h"
#include "adventure/CDialogControl.h"
#include "adventure/CGameEngine.h"
#include "adventure/CScriptManager.h"
#include "adventure/GameClients.h"
#include "adventure/GameEventCode.h"
#include "adventure/IDialogControl.h"
#include "adventure/SceneFactories.h"
#include "engine/CAnimation.h"
#include "engine/CCursor.h"
#include "engine/CFont.h"
#include "engine/CHarfellFrame.h"
#include "engine/CQelDraw.h"
#include "engine/ClientFactories.h"
#include "platform/Backend.h"
#include "platform/Input.h"
#include "scenes/CGameScene.h"
#include "scenes/CMap.h"
#include "scenes/GameScenes.h"
#include "scenes/rules/MapRules.h"
#include "tests/fixtures/DataFiles.h"
#include "tests/fixtures/GameFolder.h"
#include "tests/fixtures/HeadlessRun.h"
#include "tests/fixtures/K41Writer.h"
#include "tests/fixtures/SoundFiles.h"
#include "tests/fixtures/StoryGame.h"

using namespace map_rules;

namespace {

constexpr fixtures::Rgb kMapColour{30, 90, 60};
constexpr int kWallExtraWidth = 12;
constexpr StateVarId kStage = 0xD0000005;
constexpr int kUnregisteredPlace = 1;

// The map's archive: its picture, eight place pictures (normal and lit, each
// covering its zone), the built wall wider than place 5's own picture, the
// marker's four frames and two ambient loops.
fixtures::Bytes MapArchive() {
  std::vector<fixtures::KrfEntry> e;
  e.push_back({0x20101, {fixtures::Bmp24Solid(800, 600, kMapColour)}});
  const fixtures::Bytes lut = fixtures::LutFromPalette(std::vector<fixtures::Rgb>(256, {200, 180, 40}));
  auto sheet = [&](DataId id, int32_t w, int32_t h, uint32_t frames) {
    e.push_back({id, {fixtures::Bmp8Pattern(static_cast<uint32_t>(w) * frames, static_cast<uint32_t>(h)),
                      fixtures::HotStrip(frames, w, h), lut}});
  };
  for (int k = 0; k < kPlaceCount; ++k) {
    const map_rules::Place& p = Places()[k];
    const int32_t w = p.region.x + p.width - p.picture.x, h = p.region.y + p.height - p.picture.y;
    sheet(PictureData(k), w, h, 2);
    if (k == kWallPlace) sheet(kBuiltWallData, w + kWallExtraWidth, h, 2);
  }
  sheet(kMarkerData, 16, 16, 4);
  for (DataId loop : {0x800101u, 0x800102u})
    e.push_back({loop, {fixtures::Wav(22050, 16, 1, fixtures::Tone(22050, 1, 300 + (loop & 0xF) * 50, 1000, 4000))}});
  return fixtures::KrfArchive(e);
}

// Line 581 offers 690 (two lines, an event on the second) and 706 (one event
// line).
fixtures::K41Content MapDialogue() {
  fixtures::K41Content c;
  auto node = [&c](uint32_t id, std::vector<uint32_t> links, std::string text, std::string key,
                   std::vector<std::pair<uint8_t, uint32_t>> commands) {
    fixtures::DlgNode n;
    n.id = id;
    n.links = std::move(links);
    n.text = std::move(text);
    n.speechKey = std::move(key);
    n.commands = std::move(commands);
    c.nodes.push_back(std::move(n));
  };
  node(581, {690, 706}, "Where shall we go now?", "DRUMLET_L01_0581", {{0, 0}});
  node(690, {}, "Let me look at the map again.|Here it is once more.", "BROKEL_L01_0690", {{2, 0}, {7, 0}});
  node(706, {}, "Off we go!", "BROKEL_L01_0706", {{7, 0}});
  c.objects = {{681, {"map line"}, 0}};
  c.responses = {{2, 681, {581}, "", ""}};
  return c;
}

// One map message as the map's event worker saw it, after the map had
// handled it.
struct MapMessage {
  int visit;
  int32_t code, x, y;
  uint32_t lit;      // bit k: picture k on its last frame
  uint32_t markers;  // bit k: marker k visible
  int32_t stage;
  int result;
  bool operator==(const MapMessage&) const = default;
};
struct Entry {
  SceneId scene;
  int32_t visited;  // the flag of the place that leads there
  bool operator==(const Entry&) const = default;
};
struct Record {
  std::mutex mutex;
  std::vector<MapMessage> messages;
  std::vector<Entry> entries;
  // Per frame hook of the map: the cursor kind and the world point.
  std::vector<std::tuple<int32_t, int32_t, int32_t>> cursor;
  int visits = 0;
  int32_t wallWidth = 0, wallOrder = 0;
  int32_t stageAtFirstMessage = -1;
  bool lineSaid = false;
  // After the reload: the map's colour at (400, 20) in a presented frame.
  int reloadVisit = 0;
  bool mapShownAfterReload = false;
  std::vector<std::string> failures;
};
Record* g_rec = nullptr;

// One step of the driver: its action and what must hold before the next.
struct Step {
  std::string name;
  std::function<void(CGameScene&, const SceneMessage&)> act;
  std::function<bool(CGameScene&, const SceneMessage&)> done;
  int budget = 600;  // map messages
};
std::deque<Step> g_steps;
bool g_acted = false;
int g_spent = 0;

void Click(plat::MouseButton b, int x, int y) {
  plat::InjectButton(b, true, x, y);
  plat::InjectButton(b, false, x, y);
}
SceneMessage g_last;

Step PointAt(const std::string& name, int32_t x, int32_t y) {
  return {name, [x, y](CGameScene& s, const SceneMessage&) { s.PutPointerAt(x, y); },
          [x, y](CGameScene&, const SceneMessage& m) { return m.worldX == x && m.worldY == y; }};
}
// A left or right click, done when the scene has answered a message of the
// kind `code` tells.
Step ClickAt(const std::string& name, plat::MouseButton b, int32_t x, int32_t y,
             std::function<bool(int32_t)> code) {
  return {name, [b, x, y](CGameScene&, const SceneMessage&) { Click(b, x, y); },
          [code](CGameScene&, const SceneMessage& m) { return code(m.code); }};
}
Step PressAt(const std::string& name, int32_t x, int32_t y) {
  return {name, [x, y](CGameScene&, const SceneMessage&) { plat::InjectButton(plat::MouseButton::Left, true, x, y); },
          [](CGameScene&, const SceneMessage& m) { return IsLeftDownEvent(m.code); }};
}
// Done once the map was entered again (the click left it).
std::function<bool(CGameScene&, const SceneMessage&)> BackOnTheMap(std::shared_ptr<int> visit) {
  return [visit](CGameScene&, const SceneMessage&) { return g_rec->visits > *visit; };
}
Step ReleaseAndReturn(const std::string& name, int32_t x, int32_t y) {
  auto visit = std::make_shared<int>(0);
  return {name, [x, y, visit](CGameScene&, const SceneMessage&) {
            *visit = g_rec->visits;
            plat::InjectButton(plat::MouseButton::Left, false, x, y);
          },
          BackOnTheMap(visit)};
}
Step ClickAndReturn(const std::string& name, int32_t x, int32_t y) {
  auto visit = std::make_shared<int>(0);
  return {name, [x, y, visit](CGameScene&, const SceneMessage&) {
            *visit = g_rec->visits;
            Click(plat::MouseButton::Left, x, y);
          },
          BackOnTheMap(visit)};
}
// Waits a number of map messages.
Step Idle(const std::string& name, int messages) {
  auto left = std::make_shared<int>(messages);
  return {name, nullptr, [left](CGameScene&, const SceneMessage&) { return --*left <= 0; }};
}
// Chooses option n of the main control where it drew it.
Step Choose(const std::string& name, int n) {
  // 0 pointing, 1 button down, 2 released.
  auto phase = std::make_shared<int>(0);
  return {name, nullptr, [n, phase](CGameScene& s, const SceneMessage& m) {
            auto* d = dynamic_cast<CDialogControl*>(s.Engine()->mainDialog);
            if (!d || d->state != DIALOG_STATE_CHOOSING) return *phase == 2;
            CFont* f = d->choiceFonts[static_cast<size_t>(n)].get();
            const int32_t x = f->x + 4, y = f->y + 4;
            if (*phase == 0 && (m.worldX != x || m.worldY != y)) {
              s.PutPointerAt(x, y);
            } else if (*phase == 0) {
              plat::InjectButton(plat::MouseButton::Left, true, x, y);
              *phase = 1;
            } else if (*phase == 1) {
              plat::InjectButton(plat::MouseButton::Left, false, x, y);
              *phase = 2;
            }
            return false;
          }};
}

class ObservedMap : public CMap {
 public:
  int Enter() override {
    const int r = CMap::Enter();
    std::lock_guard<std::mutex> g(g_rec->mutex);
    ++g_rec->visits;
    auto* wall = Find<CSprite>(PictureId(kWallPlace));
    POINT size{0, 0};
    if (wall) wall->GetFrameSize(&size, 0);
    g_rec->wallWidth = size.x;
    g_rec->wallOrder = wall ? wall->order : 0;
    return r;
  }
  int OnEvent(const SceneMessage& m) override {
    const int visit = g_rec->visits;
    if (g_rec->stageAtFirstMessage < 0) g_rec->stageAtFirstMessage = Var(kStage);
    if (auto* d = dynamic_cast<CDialogControl*>(Engine()->mainDialog); d && d->IsBusy()) g_rec->lineSaid = true;
    Drive(m);
    const int result = CMap::OnEvent(m);
    MapMessage r{visit, m.code, m.worldX, m.worldY, 0, 0, Var(kStage), result};
    for (int k = 0; k < kPlaceCount; ++k) {
      auto* p = Find<CAnimation>(PictureId(k));
      if (p && static_cast<int32_t>(p->frame) == p->GetLastFrame()) r.lit |= 1u << k;
      if (IsShown(MarkerId(k))) r.markers |= 1u << k;
    }
    std::lock_guard<std::mutex> g(g_rec->mutex);
    g_rec->messages.push_back(r);
    return result;
  }
  int OnFrame(const SceneMessage& m) override {
    CMap::OnFrame(m);
    std::lock_guard<std::mutex> g(g_rec->mutex);
    g_rec->cursor.emplace_back(Engine()->cursor ? Engine()->cursor->GetKind() : -1, m.worldX, m.worldY);
    return 1;
  }

 private:
  void Drive(const SceneMessage& m) {
    while (!g_steps.empty()) {
      Step& s = g_steps.front();
      if (!g_acted) {
        if (s.act) s.act(*this, m);
        g_acted = true;
        g_spent = 0;
        // A step with nothing to wait for is over with its action.
        if (!s.done) {
          g_steps.pop_front();
          g_acted = false;
        }
        return;
      }
      if (s.done && s.done(*this, m)) {
        g_steps.pop_front();
        g_acted = false;
        continue;
      }
      if (++g_spent > s.budget) {
        g_rec->failures.push_back("step ran out: " + s.name);
        g_steps.clear();
        if (Engine()) plat::InjectClose();
      }
      return;
    }
  }
};

// Sets the game up at its first message and goes to the map.
struct MapSetup {
  int32_t stage = 0;
  int32_t wall = 0;
};
MapSetup g_setup;
class Launcher : public CGameScene {
 public:
  int OnRegister() override {
    DeclareVar(kStage, 0);
    DeclareVar(CMap::kWallBuilt, 0);
    Engine()->RegisterMusic(CMap::kMusic, 0x2000002);
    return 1;
  }
  int Stop() override { return CScene::Stop(); }
  int OnEvent(const SceneMessage&) override {
    SetVar(kStage, g_setup.stage);
    SetVar(CMap::kWallBuilt, g_setup.wall);
    // The scene before leaves the screen faded out, as a location's leave
    // does.
    FadeOutAndWait();
    return LeaveTo(SCENE_MAP);
  }
};

// A place's stand-in: notes its entry and the flag, then goes back to the map.
class PlaceStandIn : public CGameScene {
 public:
  int Enter() override {
    int32_t flag = -1;
    for (int k = 0; k < kPlaceCount; ++k)
      if (Places()[k].target == id) flag = Var(VisitedVar(k));
    std::lock_guard<std::mutex> g(g_rec->mutex);
    g_rec->entries.push_back({id, flag});
    return CScene::Enter();
  }
  int OnEvent(const SceneMessage&) override { return LeaveTo(SCENE_MAP); }
};

class MapRun : public ::testing::Test {
 protected:
  void TearDown() override {
    plat::SetFrameSink(nullptr);
    ClearClientFactories();
    ClearSceneFactories();
    g_rec = nullptr;
  }
  int Run(const MapSetup& setup, std::deque<Step> steps, Record& rec, uint64_t frames) {
    fixtures::GameFolder game(::testing::UnitTest::GetInstance()->current_test_info()->name());
    if (!game.error.empty()) return -100;
    ::setenv("BROKEL_AUDIO", "none", 1);
    // Lines without a sound device last the text speed's time: the shortest.
    if (!game.WriteSettings(fixtures::SettingsText({{"TextSpeed", "0"}}))) return -103;
    if (!fixtures::WriteFile(game.Resources() + "/K01.KRF", MapArchive())) return -101;
    if (!fixtures::WriteFile(game.Resources() + "/K41.KRF", fixtures::K41Archive(MapDialogue()))) return -102;
    fixtures::HeadlessRun run;
    g_rec = &rec;
    g_setup = setup;
    g_steps = std::move(steps);
    g_acted = false;
    RegisterAllBuilders();
    ClearClientFactories();
    RegisterGameClients();
    ClearSceneFactories();
    RegisterGameScenes();
    ResetSceneStates();
    RegisterSceneFactory(SCENE_INTRO, [] { return static_cast<CScene*>(new Launcher); });
    RegisterSceneFactory(SCENE_MAP, [] { return static_cast<CScene*>(new ObservedMap); });
    for (int k = 0; k < kPlaceCount; ++k)
      if (k != kUnregisteredPlace)
        RegisterSceneFactory(Places()[k].target, [] { return static_cast<CScene*>(new PlaceStandIn); });
    run.backend.SetFrameLimit(frames);
    plat::SetFrameSink([](const uint16_t* px, int, int, int pitch, bool is565, uint64_t) {
      std::lock_guard<std::mutex> g(g_rec->mutex);
      if (g_rec->reloadVisit == 0 || g_rec->visits < g_rec->reloadVisit) return;
      const uint16_t p = px[20 * (pitch / 2) + 400];
      const int r = is565 ? (p >> 11) << 3 : ((p >> 10) & 0x1F) << 3;
      const int gr = is565 ? ((p >> 5) & 0x3F) << 2 : ((p >> 5) & 0x1F) << 3;
      if (std::abs(r - kMapColour.r) <= 8 && std::abs(gr - kMapColour.g) <= 8) g_rec->mapShownAfterReload = true;
    });
    const int code = fixtures::RunStoryGame();
    plat::SetFrameSink(nullptr);
    ::unsetenv("BROKEL_AUDIO");
    return code;
  }
  // Steps keep their own counters: each run gets them new.
  void RunTwice(const MapSetup& setup, const std::function<std::deque<Step>()>& steps, Record& rec, uint64_t frames) {
    ASSERT_EQ(Run(setup, steps(), rec, frames), 0);
    for (const std::string& f : rec.failures) ADD_FAILURE() << f;
    EXPECT_TRUE(g_steps.empty()) << "steps left: " << g_steps.size();
    Record again;
    again.reloadVisit = rec.reloadVisit;
    ASSERT_EQ(Run(setup, steps(), again, frames), 0);
    EXPECT_EQ(rec.messages, again.messages);
    EXPECT_EQ(rec.entries, again.entries);
    EXPECT_EQ(rec.cursor, again.cursor);
  }
};

// The centre of place k's zone.
int32_t Cx(int k) { return Places()[k].region.x + Places()[k].width / 2; }
int32_t Cy(int k) { return Places()[k].region.y + Places()[k].height / 2; }

Step Close() {
  return {"close", [](CGameScene&, const SceneMessage&) { plat::InjectClose(); }, nullptr};
}

std::deque<Step> VisitEveryPlace() {
  std::deque<Step> steps;
  steps.push_back(Idle("settle", 5));
  // Place 0: lit under the pointer, a right click and a press only light,
  // the release's confirmed click goes there.
  steps.push_back(PointAt("point at place 0", Cx(0), Cy(0)));
  steps.push_back(ClickAt("right click on place 0", plat::MouseButton::Right, Cx(0), Cy(0), IsRightClickEvent));
  steps.push_back(Idle("after the right click", 40));
  steps.push_back(PressAt("press on place 0", Cx(0), Cy(0)));
  steps.push_back(Idle("while pressed", 10));
  steps.push_back(ReleaseAndReturn("release on place 0", Cx(0), Cy(0)));
  // The place without a scene: refused, the map stays and leads elsewhere.
  steps.push_back(PointAt("point at place 1", Cx(1), Cy(1)));
  steps.push_back(ClickAt("click on place 1", plat::MouseButton::Left, Cx(1), Cy(1), IsLeftConfirmedEvent));
  steps.push_back(Idle("after the refused click", 40));
  for (int k = 2; k < kPlaceCount; ++k) {
    steps.push_back(PointAt("point at place " + std::to_string(k), Cx(k), Cy(k)));
    steps.push_back(ClickAndReturn("click on place " + std::to_string(k), Cx(k), Cy(k)));
  }
  steps.push_back(PointAt("away from every place", 5, 590));
  steps.push_back(Idle("end", 5));
  steps.push_back(Close());
  return steps;
}

TEST_F(MapRun, EveryPlaceLightsLeadsToItsSceneAndLosesItsMarker) {
  Record rec;
  RunTwice(MapSetup{}, VisitEveryPlace, rec, 3000);

  ASSERT_FALSE(rec.messages.empty());
  EXPECT_EQ(rec.messages.front().markers, 0xFFu) << "all markers after a new story";
  // Each registered place reached its stand-in with its flag set.
  std::vector<Entry> expected;
  for (int k = 0; k < kPlaceCount; ++k)
    if (k != kUnregisteredPlace) expected.push_back({Places()[k].target, 1});
  EXPECT_EQ(rec.entries, expected);
  // Lights: every message over place k lit picture k (and only it); right
  // clicks and presses did not leave.
  int rights = 0, presses = 0, refused = 0;
  for (size_t i = 0; i < rec.messages.size(); ++i) {
    const MapMessage& m = rec.messages[i];
    int over = -1;
    for (int k = 0; k < kPlaceCount; ++k)
      if (RegionHolds(Places()[k], m.x, m.y)) over = k;
    const uint32_t want = over < 0 || IsInventoryEvent(m.code) ? 0u : 1u << over;
    EXPECT_EQ(m.lit, want) << "message " << i << " code " << m.code << " at " << m.x << "," << m.y;
    if (over >= 0 && (IsRightClickEvent(m.code) || IsLeftDownEvent(m.code))) {
      rights += IsRightClickEvent(m.code);
      presses += IsLeftDownEvent(m.code);
      EXPECT_EQ(m.result, 1);
    }
    if (over == kUnregisteredPlace && IsLeftConfirmedEvent(m.code)) {
      ++refused;
      EXPECT_EQ(m.result, 1);
    }
    // The markers of the places visited before this visit are gone.
    uint32_t visited = 0;
    for (const MapMessage& before : rec.messages)
      if (before.visit < m.visit && before.result == 0)
        for (int k = 0; k < kPlaceCount; ++k)
          if (RegionHolds(Places()[k], before.x, before.y)) visited |= 1u << k;
    EXPECT_EQ(m.markers, 0xFFu & ~visited) << "message " << i;
  }
  EXPECT_GE(rights, 1);
  EXPECT_GE(presses, 1);
  EXPECT_EQ(refused, 1);
  EXPECT_EQ(rec.visits, kPlaceCount);  // the first and one back from each stand-in
  // Cursor kind 2 over a place, the normal one elsewhere.
  int active = 0, normal = 0;
  for (const auto& [kind, x, y] : rec.cursor) {
    bool over = false;
    for (int k = 0; k < kPlaceCount; ++k) over |= RegionHolds(Places()[k], x, y);
    if (over) {
      EXPECT_EQ(kind, 2) << x << "," << y;
      ++active;
    } else if (x == 5 && y == 590) {
      EXPECT_NE(kind, 2);
      ++normal;
    }
  }
  EXPECT_GT(active, 0);
  EXPECT_GT(normal, 0);
}

}  // namespace

namespace {

// Waits until the main control is idle with the screen shown.
Step LineOverAndShown(const std::string& name) {
  return {name, nullptr, [](CGameScene& s, const SceneMessage&) {
            IDialogControl* d = s.MainDialog();
            return (!d || !d->IsBusy()) && s.Display()->GetScreenState() == 0 &&
                   s.Display()->GetTransitionMode() == 0;
          }};
}
Step WaitVisit(const std::string& name, int visit) {
  return {name, nullptr, [visit](CGameScene&, const SceneMessage&) { return g_rec->visits >= visit; }};
}

// Entered at stage 1 after the wall was built: the new picture in place 5's
// place and order, stage 3, the fade-in and line 581. Option 690 reloads the
// map, which comes back faded in at stage 3; option 706 ends at stage 0.
TEST_F(MapRun, StageOneSaysTheLineWhoseOptionsReloadTheMapOrEndTheStage) {
  const struct {
    int option;
    int32_t stage;
    int visits;
  } cases[] = {{0, 3, 2}, {1, 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE("option " + std::to_string(c.option));
    auto steps = [&c] {
      std::deque<Step> s;
      s.push_back(Idle("settle", 3));
      s.push_back(Choose("choose an option of line 581", c.option));
      if (c.visits == 2) s.push_back(WaitVisit("the map again", 2));
      s.push_back(LineOverAndShown("line over, screen shown"));
      s.push_back(Idle("after", 20));
      s.push_back(Close());
      return s;
    };
    Record rec;
    rec.reloadVisit = 2;
    RunTwice(MapSetup{1, 1}, steps, rec, 2500);
    ASSERT_FALSE(rec.messages.empty());
    EXPECT_EQ(rec.stageAtFirstMessage, 3);
    EXPECT_TRUE(rec.lineSaid);
    EXPECT_EQ(rec.visits, c.visits);
    EXPECT_EQ(rec.messages.back().stage, c.stage);
    EXPECT_EQ(rec.wallWidth, Places()[kWallPlace].region.x + Places()[kWallPlace].width -
                                 Places()[kWallPlace].picture.x + kWallExtraWidth);
    EXPECT_EQ(rec.wallOrder, PictureOrder(kWallPlace));
    if (c.visits == 2) {
      EXPECT_TRUE(rec.mapShownAfterReload) << "the reloaded map is faded in";
    }
  }
}

}  // namespace
