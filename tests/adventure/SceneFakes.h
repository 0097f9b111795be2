/*
 * Lets tests run the script manager and its scenes without the real game and check what happened
 * as a list of strings. Rig ties it together: it hands one FakeWorld to the manager as all of its
 * services and has the manager create ScriptScene objects. World and scenes hold a reference to
 * the Rig's log, so calls from both sides appear in one sequence. Time moves only when the test
 * runs a frame, since Rig installs its own clock for the whole process. A test typically notes the
 * log size, runs frames and compares what Since returns.
 */
#pragma once
// Fakes for what the scene runtime reaches outside itself, and a scene whose
// handlers are scripted by the test. Every fake appends to one shared log;
// workers write to it only in their turns, so the log needs no lock.
#include <functional>
#include <string>
#include <vector>

#include "adventure/CScene.h"
#include "adventure/CScriptManager.h"
#include "adventure/CStateMachine.h"
#include "adventure/ICheatCheck.h"
#include "adventure/IDialogControls.h"
#include "adventure/IGamePointer.h"
#include "adventure/IInputFlush.h"
#include "adventure/ISavegameSlots.h"
#include "adventure/ISceneEngine.h"
#include "adventure/ISceneFrame.h"
#include "adventure/ISoundCategories.h"
#include "platform/Baton.h"
#include "platform/Clock.h"

namespace scenefakes {

using Log = std::vector<std::string>;

// Upper-case digits without prefix or padding, so 0xA2201 is logged as "A2201". Expected strings
// in tests must use the same form. Eight digits and the terminator fit the buffer.
inline std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%X", v);
  return buf;
}

struct FakeWorld final : ISceneEngine,
                         IGamePointer,
                         ISavegameSlots,
                         ISceneFrame,
                         ISoundCategories,
                         IInputFlush,
                         IDialogControls,
                         ICheatCheck {
  explicit FakeWorld(Log& log) : log(log) {}
  // A reference, so the log must outlive this object. The same holds for ScriptScene.
  Log& log;
  CStateMachine state;
  // Tests change this and waiting to steer the scene runtime. Reading either one leaves no log
  // entry.
  int storyMode = 1;
  int waiting[2] = {1, 1};

  SceneServices Services() {
    SceneServices s;
    // The state machine is the one real part. The other services all point back to this object,
    // which must therefore outlive the manager.
    s.state = &state;
    s.engine = this;
    s.pointer = this;
    s.slots = this;
    s.frame = this;
    s.sound = this;
    s.input = this;
    s.dialog = this;
    s.cheats = this;
    return s;
  }

  void RequestCutscene() override { log.push_back("cutscene"); }
  void ClearTypedText() override { log.push_back("clear-typed"); }
  void MarkRenderListsStale() override { log.push_back("lists-stale"); }
  int GiveItem(ItemId item) override {
    log.push_back("give " + Hex(item));
    // Items really change hands in the state machine, so scripts that ask for an item afterwards
    // see the result.
    state.GiveItem(item);
    return 1;
  }
  int TakeItem(ItemId item, int all) override {
    // With all set the id is left out of the log: the entry is just "take all", whichever item was
    // named.
    log.push_back(all ? "take all" : "take " + Hex(item));
    state.TakeItem(item, all);
    return 1;
  }
  void PlaceHero(int32_t x, int32_t y, int32_t s) override {
    log.push_back("hero " + std::to_string(x) + "," + std::to_string(y) + " facing " + std::to_string(s));
  }
  void SetScroll(int32_t x, int32_t y) override {
    log.push_back("scroll " + std::to_string(x) + "," + std::to_string(y));
  }
  // The scene id is not logged here or in the two removal calls below; a test can only tell the
  // flags apart.
  int ReleaseSceneData(uint32_t, int all) override {
    log.push_back("release-data " + std::to_string(all));
    return 1;
  }
  int RemoveSceneObject(uint32_t, int all) override {
    log.push_back("remove-objects " + std::to_string(all));
    return 1;
  }
  int RemoveHotObject(uint32_t, int all, int itemsToo) override {
    log.push_back("remove-hot " + std::to_string(all) + " " + std::to_string(itemsToo));
    return 1;
  }
  void ReadPointer() override { log.push_back("read-pointer"); }
  int SaveToSlot() override {
    log.push_back("autosave");
    return 1;
  }
  void SetBusyCursor(int busy, int clear) override {
    log.push_back("busy " + std::to_string(busy) + " " + std::to_string(clear));
  }
  int IsStoryMode() const override { return storyMode; }
  void RestoreTransitionState() override { log.push_back("restore-transition"); }
  void StopCategories(uint32_t mask, int fade) override {
    log.push_back("stop-sounds " + std::to_string(mask) + " " + std::to_string(fade));
  }
  void PauseCategories(uint32_t mask, int pause) override {
    log.push_back("pause-sounds " + std::to_string(mask) + " " + std::to_string(pause));
  }
  void FlushInput() override { log.push_back("flush-input"); }
  void SetDisc(int disc) override { log.push_back("disc " + std::to_string(disc)); }
  // Any nonzero control selects the second entry, so the index stays within the array.
  int IsWaitingForScene(int control) override { return waiting[control ? 1 : 0]; }
  void Answer(int control, int request) override {
    log.push_back("answer " + std::to_string(control) + " " + std::to_string(request));
  }
  int CheckCheatWords(const SceneMessage& m) override {
    log.push_back("cheats " + std::to_string(m.code));
    return 1;
  }
};

// A scene whose handlers the test writes; unset handlers log and return 1.
class ScriptScene : public CScene {
 public:
  using EventFn = std::function<int(ScriptScene&, const SceneMessage&)>;
  using DialogFn = std::function<int(ScriptScene&, uint8_t, int32_t, int32_t)>;

  explicit ScriptScene(Log& log) : log(log) {}
  Log& log;
  // A handler set here replaces the default entirely, including its log entry; it has to log for
  // itself if the test wants a trace.
  EventFn onEvent;
  DialogFn onDialogEvent, onDialogLine;
  std::function<void(ScriptScene&)> onStart;
  int release = 0;  // use the shared stop that releases the scene's data

  int Start() override {
    log.push_back("start " + Hex(id));
    // Runs after the "start" entry but before the shared CScene::Start, so a script can prepare
    // the scene before the base class acts.
    if (onStart) onStart(*this);
    return CScene::Start();
  }
  int Stop() override {
    log.push_back("stop " + Hex(id));
    // Either way exactly one of the shared stops runs, after the "stop" entry has been written.
    return release ? StopAndRelease() : CScene::Stop();
  }
  int Enter() override {
    log.push_back("enter " + Hex(id));
    return CScene::Enter();
  }
  int OnEvent(const SceneMessage& m) override {
    if (onEvent) return onEvent(*this, m);
    log.push_back("event " + std::to_string(m.code));
    return 1;
  }
  int OnDialogEvent(uint8_t c, int32_t n, int32_t v) override {
    if (onDialogEvent) return onDialogEvent(*this, c, n, v);
    log.push_back("dialog-event " + std::to_string(n));
    return 1;
  }
  int OnDialogLine(uint8_t c, int32_t n, int32_t v) override {
    if (onDialogLine) return onDialogLine(*this, c, n, v);
    log.push_back("dialog-line " + std::to_string(n));
    return 1;
  }
  int OnFrame(const SceneMessage& m) override {
    log.push_back("frame " + std::to_string(m.code));
    return 1;
  }
};

// Integer division gives 16666666 ns, so 60 frames add up to 999999960 ns, 40 short of a second.
// Tests waiting for a full second need one more frame.
constexpr int64_t kFrameNs = 1000000000 / 60;

// A virtual clock driven by the test thread, a watchdog on every hand-over,
// a manager whose every scene is a ScriptScene.
struct Rig {
  // Member order matters: world refers to log, and manager uses world and clock. Members are
  // destroyed in reverse, so the manager goes first and the log last.
  Log log;
  FakeWorld world{log};
  plat::VirtualClock clock;
  CScriptManager manager{nullptr};

  Rig() {
    plat::SetClock(&clock);
    plat::Baton::SetWatchdogMs(20000);
    manager.SetServices(world.Services());
    // The lambda captures this, so a Rig must stay where it was built. It ignores the scene id, so
    // any id a test asks for yields a ScriptScene.
    manager.SetSceneFactory([this](SceneId) -> CScene* { return new ScriptScene(log); });
  }
  ~Rig() {
    // Scenes go first, while the virtual clock and the log are still in place. Only then is the
    // clock uninstalled, before the member it points to is destroyed.
    manager.DestroyScenes();
    plat::SetClock(nullptr);
  }
  // The scene must already exist, as the result of FindScene is not checked. The cast holds
  // because the factory above creates nothing but ScriptScene.
  ScriptScene& Scene(SceneId id) { return *static_cast<ScriptScene*>(manager.FindScene(id)); }
  // One game frame: the tick, then the frame's presentation moves time.
  void Frame(const SceneMessage& m = {}) {
    // Scripts see the time from before the step during Tick; a wait that ends within this frame is
    // noticed at the next one.
    manager.Tick(m);
    clock.AdvanceBy(kFrameNs);
  }
  void Frames(int n, const SceneMessage& m = {}) {
    for (int i = 0; i < n; ++i) Frame(m);
  }
  // The log from entry `from` on.
  Log Since(size_t from) const { return Log(log.begin() + static_cast<long>(from), log.end()); }
};

// Fields other than code and worldX keep the defaults of SceneMessage.
inline SceneMessage Msg(int code, int x = 0) {
  SceneMessage m;
  m.code = code;
  m.worldX = x;
  return m;
}

}  // namespace scenefakes
