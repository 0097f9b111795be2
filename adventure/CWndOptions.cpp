/*
 * Runs the options page as one client of the frame: settings, volumes, and a panel that loads or
 * saves games. OnInit loads the page's objects and lays them out, and OnExit takes them down
 * again, so everything between relies on that pair. Each idle pass reads the input, drags the
 * knobs, turns clicks and box answers into commands, then draws. Keyboard commands meet the same
 * path, since Enter and Escape mostly just set a box's result for the next pass to take. The
 * message boxes and settings belong to the frame and outlast the page, while modes, selected slot
 * and typed name are page state shared by the panel's methods.
 */
#include "adventure/CWndOptions.h"

#include <algorithm>
#include <cmath>

#include "adventure/CButton.h"
#include "adventure/CCharacterAnim.h"
#include "adventure/CGUIManager.h"
#include "adventure/CGameEngine.h"
#include "adventure/CHarfellFrame.h"
#include "adventure/CInventoryControl.h"
#include "adventure/CScriptManager.h"
#include "adventure/CStateMachine.h"
#include "adventure/CWndCutscene.h"
#include "adventure/CWndGame.h"
#include "adventure/SceneId.h"
#include "engine/CAnimation.h"
#include "engine/CBitmap.h"
#include "engine/CCursor.h"
#include "engine/CFont.h"
#include "engine/CLocalisation.h"
#include "engine/CMessageBox.h"
#include "engine/CMusic.h"
#include "engine/CQelDraw.h"
#include "engine/CQelInput.h"
#include "engine/CQelSound.h"
#include "engine/CResourceManager.h"
#include "engine/CSound.h"
#include "engine/CSoundFX.h"
#include "engine/CSpeech.h"
#include "engine/CTimer.h"
#include "engine/ClientFactories.h"
#include "platform/Keyboard.h"

namespace {

constexpr int32_t kGameClient = 1;
constexpr int32_t kCutsceneClient = 2;
// Box() subtracts 0x30F001 from these ids to index the frame's box array: the panel is 0, the
// replace question 1, the quit question 2 and the quality question 4.
constexpr uint32_t kPanelBox = 0x30F001;
constexpr uint32_t kReplaceBox = 0x30F002;
constexpr uint32_t kQuitBox = 0x30F003;
constexpr uint32_t kQualityBox = 0x30F005;
constexpr uint32_t kQuestionBoxes[3] = {kReplaceBox, kQuitBox, kQualityBox};
constexpr uint32_t kPageBoxes[4] = {kPanelBox, kReplaceBox, kQuitBox, kQualityBox};
constexpr DataId kBackgroundId = 0x2F001;
constexpr int32_t kCaretMs = 300;
// Bits of the input's button state. The held bit drives the knob drags and the bonus press, the
// click bit a choice in the list.
constexpr int32_t kLeftHeld = 0x1;
constexpr int32_t kLeftClick = 0x2;
// Left and right end of a knob's travel. KnobX spreads the values 0 to 9 over the same 100 pixels:
// 0 gives 421, 4 gives 421 + 44 = 465 and 9 gives 521, so a change here needs the same change
// there.
constexpr int32_t kKnobMin = 421;
constexpr int32_t kKnobMax = 521;

// nearest(x): halves away from zero.
int32_t Nearest(float x) { return static_cast<int32_t>(std::lround(x)); }

// The entries of K39 the page is built from, loaded singly in this order.
constexpr DataId kPageEntries[] = {0x2F001, 0x4F001, 0x4F002, 0x4F003, 0x4F004, 0x4F005, 0x4F006, 0x4F007, 0x4F008,
                                   0x4F009, 0x4F00A, 0x4F00B, 0x4F00C, 0x4F00D, 0x4F00E, 0x200F010, 0x80F010,
                                   0x100F010, 0x4F014, 0x4F015};

// Scan codes (set 1) of the letters A to Z.
constexpr int32_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

// The letter of a scan code, 0 for none.
char LetterOf(int32_t scan) {
  for (int i = 0; i < 26; ++i)
    if (kLetterScan[i] == scan) return static_cast<char>('a' + i);
  return 0;
}

// Button frames of the volume, scroll and switch buttons.
void StepFrames(CButton* b) {
  if (b) b->SetFrames(1, 1, 2, 1);
}

// Width of the first frame. A missing sprite counts as 0 wide, so the layout and the drag go on
// without it.
int32_t FrameWidth(const CSprite* s) {
  if (!s) return 0;
  POINT size{};
  s->GetFrameSize(&size, 0);
  return size.x;
}

}  // namespace

CWndOptions::CWndOptions() : caretTimer(std::make_unique<CTimer>()) {}

CWndOptions::~CWndOptions() {
  // A page destroyed while still initialised gives back its registrations and objects here. In a
  // destructor the call reaches this class's own OnExit.
  if (initialised) OnExit();
}

void CWndOptions::Register() {
  RegisterClientFactory(kClientId, [] { return static_cast<CMDClient*>(new CWndOptions); });
}

SavegameSlots* CWndOptions::Slots() {
  // The slots are made on first use, not in OnInit, because they can be asked for before the page
  // has been opened. Until the frame is known to be a CHarfellFrame the result is null, which is
  // why callers test it.
  if (!slots_) {
    if (!harfell) harfell = dynamic_cast<CHarfellFrame*>(frame);
    if (!harfell) return nullptr;
    slots_ = std::make_unique<SavegameSlots>(harfell);
    slots_->SetGame(this);
  }
  return slots_.get();
}

// --- the running game -------------------------------------------------------------

CWndGame* CWndOptions::GameClient() const {
  return frame ? dynamic_cast<CWndGame*>(frame->FindClient(kGameClient)) : nullptr;
}

void CWndOptions::RecordRunningGame(CStateMachine& state) {
  // Copies the live hero position, facing, scroll and first inventory place into the state.
  // Without a game client or engine the state is left as it was, and a missing hero or inventory
  // leaves just its own part untouched.
  CWndGame* game = GameClient();
  CGameEngine* engine = game ? game->engine : nullptr;
  if (!engine) return;
  if (engine->hero) {
    state.SetHeroPosition(engine->hero->x, engine->hero->y);
    state.SetHeroState(engine->hero->facing);
  }
  state.SetScrollPosition(engine->scrollX, engine->scrollY);
  if (game->inventory) state.SetInterfaceWord(game->inventory->GetFirst());
}

int CWndOptions::IsLoadableScene(SceneId scene) {
  // A scene counts as loadable when it is not the intro and the running game's script manager
  // finds it. With no game client there is nothing to look it up in, so the answer is 0.
  CWndGame* game = GameClient();
  CScriptManager* scripts = game && game->engine ? game->engine->scripts : nullptr;
  return scene != SCENE_INTRO && scripts && scripts->FindScene(scene) ? 1 : 0;
}

void CWndOptions::GoToScene(SceneId scene) {
  CWndGame* game = GameClient();
  if (!game || !game->engine) return;
  // The engine is prepared before the scene is requested. Without an engine the call does nothing
  // and reports nothing.
  game->engine->PrepareSceneChange(1);
  if (game->engine->scripts) game->engine->scripts->RequestScene(scene);
}

void CWndOptions::StopFilm() {
  // The cast also covers a missing client: it gives null for null, and the film is then simply not
  // stopped.
  if (auto* cutscene = frame ? dynamic_cast<CWndCutscene*>(frame->FindClient(kCutsceneClient)) : nullptr)
    cutscene->StopCutscene();
}

// --- initialisation and exit ------------------------------------------------------

int32_t CWndOptions::OnInit() {
  // These are reset before the test below, so a repeated call on an initialised page still drops
  // the selection and both modes while keeping the loaded objects.
  firstLine = 0;
  selectedSlot = -1;
  pointedLine = -1;
  loadMode = 0;
  saveMode = 0;
  if (initialised) return 1;
  harfell = dynamic_cast<CHarfellFrame*>(frame);
  resources = new CResourceManager;
  gui = new CGUIManager;
  resources->Init();
  if (harfell) resources->SetFrameLink(harfell->GetResourcePaths());
  Slots();
  BuildScreen();
  // Each list row gets a font object of its own, because text, colour, position and visibility
  // differ by row. Bitmap and frame sheet are pointed at the frame's first font, so OnExit deletes
  // the row objects and leaves the shared font to the frame.
  CFont* shared = harfell ? harfell->fonts[0] : nullptr;
  for (CFont*& line : nameLines) {
    line = new CFont;
    if (shared) {
      line->SetBitmap(shared->bitmap);
      line->SetFrameSheet(shared->frameSheet);
      line->SetPixelFormat(shared->GetPixelFormat());
      line->SetInkKeyColor(shared->GetInkKeyColor());
    }
    line->SetLineLength(16);
    line->SetAlignment(1);
    line->SetVisible(0, 1);
  }
  // The boxes and their buttons go on this page's screen list, so they get the page's input and
  // are drawn with it. The list is filled anew at each initialisation because OnExit deletes the
  // interface manager.
  for (uint32_t id : kPageBoxes) {
    CMessageBox* box = Box(id);
    if (!box) continue;
    gui->AddToScreenList(box);
    if (box->GetFirstButton()) gui->AddToScreenList(box->GetFirstButton());
    if (box->GetSecondButton()) gui->AddToScreenList(box->GetSecondButton());
  }
  const int32_t offsets[3] = {80, 80, 90};
  for (int i = 0; i < 3; ++i) {
    CMessageBox* box = Box(kQuestionBoxes[i]);
    if (!box) continue;
    box->SetShadow(1);
    box->SetTranslucent(1);
    box->SetAlpha(50);
    box->SetLineLength(30);
    box->SetTextOffset(offsets[i]);
    // The order of kQuestionBoxes picks the text: replace takes text 4, quit 5 and quality 6.
    // Reordering that array would swap the questions' texts and offsets.
    if (harfell && harfell->localisation) box->SetText(harfell->localisation->GetText(static_cast<uint32_t>(4 + i)));
  }
  // Registration walks the objects BuildScreen has loaded, and Layout needs their frame sizes for
  // the button row, so both come after it.
  RegisterObjects();
  Layout();
  ShowCapturedThumbnail();
  RefreshSavegameList();
  LayoutList();
  if (CQelDraw* display = harfell ? harfell->Display() : nullptr) {
    // The transition state is saved before this page starts its own; OnExit restores it, so the
    // two calls have to stay paired.
    display->SaveTransitionState();
    display->StartTransition(0);
  }
  return CMDClient::OnInit();
}

int32_t CWndOptions::BuildScreen() {
  for (DataId id : kPageEntries) resources->LoadArchiveEntry(id, "K39", 3);
  // A failed fetch or an object of another class comes out as null. The page then works without
  // that part, which is why later code tests each pointer.
  auto button = [this](DataId data, ObjectId object) {
    return dynamic_cast<CButton*>(resources->FetchObject(data, object));
  };
  auto sprite = [this](DataId data, ObjectId object) {
    return dynamic_cast<CSprite*>(resources->FetchObject(data, object));
  };
  CResource* backgroundEntry = resources->FindResource(kBackgroundId);
  background = backgroundEntry ? CResourceManager::BitmapOf(*backgroundEntry) : nullptr;
  quitButton = button(0x4F001, 0x4F001);
  backButton = button(0x4F004, 0x4F004);
  loadButton = button(0x4F002, 0x4F002);
  saveButton = button(0x4F003, 0x4F003);
  const ObjectId volumeIds[6] = {0x4F005, 0x4F006, 0x4F007, 0x4F008, 0x4F009, 0x4F00A};
  // Even places are the up buttons and odd ones the down buttons, in pairs for effects, speech and
  // music. Six objects share two data entries: place 3 is speech down, made from entry 0x4F006
  // with object id 0x4F008. Layout and HandleInput count on this order.
  for (int i = 0; i < 6; ++i) volumeButtons[i] = button(i % 2 ? 0x4F006 : 0x4F005, volumeIds[i]);
  scrollUp = button(0x4F007, 0x4F00B);
  scrollDown = button(0x4F008, 0x4F00C);
  const ObjectId switchIds[4] = {0x4F00D, 0x4F00E, 0x4F00F, 0x4F010};
  const ObjectId markIds[4] = {0x1F001, 0x1F002, 0x1F003, 0x1F00D};
  // Switch and mark with the same index belong together: 0 shadows, 1 transparency, 2 speech text,
  // 3 sound quality. ShowSwitch and Toggle take that index.
  for (int i = 0; i < 4; ++i) {
    switches[i] = button(0x4F009, switchIds[i]);
    marks[i] = sprite(0x4F00A, markIds[i]);
  }
  textSpeedKnob = sprite(0x4F00B, 0x1F004);
  mouseSpeedKnob = sprite(0x4F00B, 0x1F005);
  loadTitle = sprite(0x4F00C, 0x1F006);
  saveTitle = sprite(0x4F00D, 0x1F007);
  const ObjectId levelIds[3] = {0x1F008, 0x1F009, 0x1F00A};
  for (int i = 0; i < 3; ++i) levels[i] = sprite(0x4F00E, levelIds[i]);
  musicSample = dynamic_cast<CMusic*>(resources->FetchObject(0x200F010, 0xCF010));
  effectSample = dynamic_cast<CSoundFX*>(resources->FetchObject(0x80F010, 0xDF010));
  speechSample = dynamic_cast<CSpeech*>(resources->FetchObject(0x100F010, 0xBF010));
  thumb = sprite(0x4F014, 0x1F00C);
  bonus = dynamic_cast<CAnimation*>(resources->FetchObject(0x4F015, 0x2F001));
  for (CButton* b : volumeButtons) StepFrames(b);
  StepFrames(scrollUp);
  StepFrames(scrollDown);
  for (CButton* b : switches) {
    StepFrames(b);
    if (b) b->SetToggle(1);
  }
  for (CObject* o : ScreenObjects()) gui->AddToScreenList(o);
  return 1;
}

std::vector<CObject*> CWndOptions::ScreenObjects() const {
  std::vector<CObject*> out = {quitButton, backButton, loadButton, saveButton, scrollUp, scrollDown,
                               textSpeedKnob, mouseSpeedKnob, loadTitle, saveTitle, thumb, bonus,
                               musicSample, effectSample, speechSample};
  for (CButton* b : volumeButtons) out.push_back(b);
  for (CButton* b : switches) out.push_back(b);
  for (CSprite* s : marks) out.push_back(s);
  for (CSprite* s : levels) out.push_back(s);
  // Objects that failed to load are dropped here, so the interface manager gets no null entries.
  out.erase(std::remove(out.begin(), out.end(), nullptr), out.end());
  return out;
}

int32_t CWndOptions::RegisterObjects() {
  CQelDraw* display = harfell ? harfell->Display() : nullptr;
  CQelSound* sound = harfell ? harfell->Sound() : nullptr;
  std::vector<CObject*> loaded;
  resources->CollectLoadedObjects(loaded);
  for (CObject* o : loaded) {
    // Sounds go to the sound device and bitmaps to the display. Either device may be absent, in
    // which case its objects are skipped.
    if (auto* s = dynamic_cast<CSound*>(o); s && sound) sound->RegisterSound(s, 0);
    if (auto* b = dynamic_cast<CBitmap*>(o); b && display) display->RegisterBitmap(b, 0);
  }
  if (harfell && harfell->clipper) {
    // The clipper belongs to the frame, so a world size or scroll set by another client would
    // otherwise still apply to this page. Without a background the world is taken as 800 by 600.
    harfell->clipper->worldWidth = background ? static_cast<int32_t>(background->width) : 800;
    harfell->clipper->worldHeight = background ? static_cast<int32_t>(background->height) : 600;
    harfell->clipper->scrollX = 0;
    harfell->clipper->scrollY = 0;
  }
  return 1;
}

int32_t CWndOptions::UnregisterObjects() {
  CQelDraw* display = harfell ? harfell->Display() : nullptr;
  CQelSound* sound = harfell ? harfell->Sound() : nullptr;
  std::vector<CObject*> loaded;
  // Goes through the same list as RegisterObjects and takes each object out by its id. It has to
  // run while the resource manager still holds the objects, so OnExit calls it before Shutdown.
  if (resources) resources->CollectLoadedObjects(loaded);
  for (CObject* o : loaded) {
    if (auto* s = dynamic_cast<CSound*>(o); s && sound) sound->UnregisterSound(s->id, 0);
    if (auto* b = dynamic_cast<CBitmap*>(o); b && display) display->UnregisterBitmap(b->id, 0);
  }
  return 1;
}

int32_t CWndOptions::OnExit() {
  // Makes a second call harmless, as when a page that has already left is destroyed.
  if (!initialised) return 1;
  // The feedback samples are stopped through their object ids, so this comes before they are
  // unregistered and their pointers cleared.
  StopFeedbackSounds();
  // The slots stay for the book and the autosave; only what the page showed
  // of them goes.
  if (slots_) {
    slots_->UnregisterThumbnail();
    slots_->DeletePreviewGame();
  }
  UnregisterObjects();
  if (resources) resources->Shutdown();
  // The list holds pointers to the page's objects, so it is emptied as part of taking them down,
  // before the manager itself is deleted.
  if (gui) gui->screenList.clear();
  for (CFont*& line : nameLines) {
    delete line;
    line = nullptr;
  }
  delete resources;
  resources = nullptr;
  delete gui;
  gui = nullptr;
  // These pointers led to objects fetched from the resource manager deleted above; they are
  // cleared so that nothing reaches through them before the next BuildScreen. The frame pointer
  // harfell is kept on purpose, since Leave and PlayBonus use it after OnExit.
  quitButton = backButton = loadButton = saveButton = scrollUp = scrollDown = nullptr;
  for (auto& b : volumeButtons) b = nullptr;
  for (auto& b : switches) b = nullptr;
  for (auto& s : marks) s = nullptr;
  for (auto& s : levels) s = nullptr;
  textSpeedKnob = mouseSpeedKnob = loadTitle = saveTitle = thumb = nullptr;
  bonus = nullptr;
  background = nullptr;
  musicSample = nullptr;
  speechSample = nullptr;
  effectSample = nullptr;
  nameEntry = 0;
  panelOpened = 0;
  if (CQelDraw* display = harfell ? harfell->Display() : nullptr) display->RestoreTransitionState();
  return CMDClient::OnExit();
}

// --- layout ------------------------------------------------------------------------

int32_t CWndOptions::KnobX(int32_t value) { return 421 + Nearest(static_cast<float>(value) * 11.111111f); }

int32_t CWndOptions::VolumeToFrame(int32_t n) {
  // Maps a volume to one of 13 level frames: 0 gives frame 1, 64 gives 6 + 1 = 7 and 128 gives 12
  // + 1 = 13. The clamp catches volumes a step has pushed past either end.
  int32_t f = Nearest(static_cast<float>(n) * 0.09375f) + 1;
  return std::clamp(f, 1, 13);
}

void CWndOptions::ShowSwitch(int32_t which, int32_t on) {
  // Sets button and mark from a setting, for Layout and for a refused quality change. Toggle goes
  // the other way and reads the setting from the button.
  if (switches[which]) switches[which]->SetState(on ? BUTTON_STATE_PRESSED : BUTTON_STATE_NORMAL);
  if (marks[which]) marks[which]->SetFrame(on ? 2 : 1);
}

int32_t CWndOptions::Layout() {
  auto place = [](CSprite* s, int32_t x, int32_t y) {
    if (s) s->SetPosition(x, y);
  };
  place(backButton, 46, 409);
  // The bottom row is built from left to right out of the real button widths, with gaps of 5 and a
  // wider 25 before the quit button. A back button 100 wide would put save at 46 + 100 + 5 = 151.
  int32_t x = 46 + FrameWidth(backButton) + 5;
  place(saveButton, x, 409);
  x += FrameWidth(saveButton) + 5;
  place(loadButton, x, 409);
  x += FrameWidth(loadButton) + 25;
  place(quitButton, x, 409);
  place(loadTitle, 95, 91);
  place(saveTitle, 95, 91);
  if (loadTitle) loadTitle->SetVisible(loadMode, 0);
  if (saveTitle) saveTitle->SetVisible(saveMode, 0);
  place(scrollUp, 218, 107);
  place(scrollDown, 218, 258);
  // The scroll buttons start disabled; LayoutList decides later whether there is anything to
  // scroll.
  for (CButton* b : {scrollUp, scrollDown})
    if (b) b->SetState(BUTTON_STATE_DISABLED);
  // Order: shadows, transparency, speech text, sound quality.
  const int32_t markY[4] = {211, 238, 267, 184};
  const int32_t switchY[4] = {207, 234, 263, 180};
  for (int i = 0; i < 4; ++i) {
    place(marks[i], 309, markY[i]);
    place(switches[i], 327, switchY[i]);
    if (switches[i]) switches[i]->SetToggle(1);
  }
  if (harfell) {
    ShowSwitch(0, harfell->GetShadows());
    ShowSwitch(1, harfell->GetTransparency());
    ShowSwitch(2, harfell->GetSpeechText());
    ShowSwitch(3, harfell->GetSoundHigh());
  }
  const int32_t volumeX[6] = {342, 276, 432, 366, 522, 456};  // up, down per kind
  for (int i = 0; i < 6; ++i) place(volumeButtons[i], volumeX[i], 435);
  CQelSound* sound = harfell ? harfell->Sound() : nullptr;
  // The order effects, speech, music is the kind number VolumeStep uses, and matches the button
  // pairs and level sprites.
  const int32_t volumes[3] = {sound ? sound->GetEffectVolume() : 0, sound ? sound->GetSpeechVolume() : 0,
                              sound ? sound->GetMusicVolume() : 0};
  const int32_t levelX[3] = {298, 388, 478};
  for (int i = 0; i < 3; ++i) {
    place(levels[i], levelX[i], 395);
    if (levels[i]) levels[i]->SetFrame(static_cast<uint32_t>(VolumeToFrame(volumes[i])));
  }
  place(textSpeedKnob, KnobX(harfell ? harfell->GetTextSpeed() : 0), 306);
  place(mouseSpeedKnob, KnobX(harfell && harfell->input ? harfell->input->GetMouseSpeed() : 0), 348);
  if (CSprite* t = Slots() ? Slots()->ThumbnailSprite() : nullptr) {
    t->SetPosition(66, 275);
    t->SetVisible(0, 0);
  }
  for (int i = 0; i < kLines; ++i) {
    // Rows lie 21 pixels apart, so row 3 is at 106 + 63 = 169. The hit box is 15 high, which
    // leaves a gap between rows that belongs to neither.
    place(nameLines[i], 82, 106 + 21 * i);
    if (nameLines[i]) nameLines[i]->SetHitBox(132, 15);
  }
  if (CMessageBox* panel = Box(kPanelBox)) panel->SetPosition(30, 400);
  if (CMessageBox* replace = Box(kReplaceBox)) {
    // One size, that of the replace box's first frame, centres all three questions. On an 800 by
    // 600 display a box of 400 by 200 goes to 200, 200.
    POINT size{};
    replace->GetFrameSize(&size, 0);
    const int32_t w = harfell && harfell->Display() ? harfell->Display()->GetWidth() : 800;
    const int32_t h = harfell && harfell->Display() ? harfell->Display()->GetHeight() : 600;
    for (uint32_t id : kQuestionBoxes)
      if (CMessageBox* box = Box(id)) box->SetPosition((w - size.x) / 2, (h - size.y) / 2);
  }
  place(thumb, 222, 123);
  const int32_t progress = harfell ? harfell->GetGameProgress() : 0;
  // Saving and going back need a running game, so in the other states both buttons are disabled,
  // apart from the back button's exception below.
  const int32_t saveAndBack = progress == GAME_PROGRESS_RUNNING ? BUTTON_STATE_NORMAL : BUTTON_STATE_DISABLED;
  if (saveButton) saveButton->SetState(saveAndBack);
  // Without a game (0) the back button keeps its state: it leaves to the film.
  if (backButton && progress != GAME_PROGRESS_NONE) backButton->SetState(saveAndBack);
  // Finishing the game turns the bonus setting on in the frame, so it still holds once the
  // progress changes. The animation is hidden while a game is running.
  if (progress == GAME_PROGRESS_FINISHED && harfell) harfell->SetShowBonus(1);
  if (bonus) {
    if (harfell && harfell->GetShowBonus() == 1 && progress != GAME_PROGRESS_RUNNING) {
      bonus->SetPosition(480, 262);
      bonus->SetPlayCount(0);
      bonus->SetMode(0);
      bonus->SetFrameRate(1);
      bonus->SetPlayState(ANIM_PLAYING);
      bonus->SetVisible(1, 0);
    } else {
      bonus->SetVisible(0, 0);
    }
  }
  return 1;
}

// --- the idle pass ---------------------------------------------------------------

CMessageBox* CWndOptions::Box(uint32_t id) const {
  if (!harfell) return nullptr;
  // The subtraction is unsigned, so an id below 0x30F001 wraps to a huge index and fails the range
  // test just as one that is too high does.
  const uint32_t index = id - 0x30F001;
  return index < 5 ? harfell->messageBoxes[index] : nullptr;
}

// Up means state 1 exactly. AnyBoxBusy and QuestionsIdle test for nonzero instead, so a box in any
// other state blocks input behind it although it takes no answer yet.
bool CWndOptions::IsUp(const CMessageBox* box) { return box && box->GetState() == 1; }

bool CWndOptions::AnyBoxBusy() const {
  for (uint32_t id : kPageBoxes)
    if (CMessageBox* b = Box(id); b && b->GetState() != 0) return true;
  return false;
}

bool CWndOptions::QuestionsIdle() const {
  // The panel is left out on purpose: the list is used while the panel is up, and only a question
  // has to block it.
  for (uint32_t id : kQuestionBoxes)
    if (CMessageBox* b = Box(id); b && b->GetState() != 0) return false;
  return true;
}

int32_t CWndOptions::OnIdle() {
  if (!shown || !frame || frame->inactive) return 0;
  if (nameEntry) BlinkCaret();
  // The order matters: DragKnobs passes this pointer on through the interface manager, and
  // HandleInput then takes the button events and the bonus press that come of it.
  ReadInput();
  DragKnobs();
  // A 0 means a command has run or the page is closing. Some commands call OnExit, which deletes
  // the objects drawn below, so the rest of the pass is skipped.
  if (!HandleInput()) return 1;
  MoveCursor();
  for (uint32_t id : {kReplaceBox, kPanelBox, kQuitBox, kQualityBox})
    if (CMessageBox* b = Box(id)) b->Update();
  // While the replace question is up the panel's own buttons are switched off, so the panel cannot
  // be answered a second time underneath it.
  if (CMessageBox* panel = Box(kPanelBox)) panel->SetButtonsEnabled(IsUp(Box(kReplaceBox)) ? 0 : 1);
  Render(1);
  return 1;
}

int32_t CWndOptions::ReadInput() {
  CQelInput* input = harfell ? harfell->input : nullptr;
  if (input) {
    int32_t at[2];
    input->GetMousePosition(at);
    pointerX = at[0];
    pointerY = at[1];
    buttons = input->GetButtonState();
  }
  // The pointer is passed twice, as screen and as world position, because the page does not
  // scroll. Without an input device the last position and buttons stay in use.
  if (gui) gui->SetInput(pointerX, pointerY, pointerX, pointerY, buttons);
  return 1;
}

int32_t CWndOptions::DragKnobs() {
  if (!gui) return 1;
  gui->UpdateInput();
  // With a box open the settings knobs are out of reach: no drag starts, moves or stores its value
  // until the box is down.
  if (AnyBoxBusy()) {
    // The thumb: with eight slots at most the list never scrolls, so a drag
    // only starts and ends.
    if (loadMode || saveMode) {
      if ((buttons & kLeftHeld) && thumb && gui->GetHitObject() == thumb) draggingThumb = 1;
      if (!(buttons & kLeftHeld)) draggingThumb = 0;
    }
    return 1;
  }
  CObject* hit = gui->GetHitObject();
  if (buttons & kLeftHeld) {
    // The hit is tested for null first because a knob that failed to load is null as well and
    // would otherwise match an empty hit.
    if (hit && hit == textSpeedKnob && !draggingTextSpeed) {
      draggingTextSpeed = 1;
      textSpeedValue = harfell ? harfell->GetTextSpeed() : 0;
    } else if (hit && hit == mouseSpeedKnob && !draggingMouseSpeed) {
      draggingMouseSpeed = 1;
      mouseSpeedValue = harfell && harfell->input ? harfell->input->GetMouseSpeed() : 0;
    } else if (hit && hit == bonus) {
      // HandleInput takes this flag later in the same pass, so the bonus starts on the press and
      // not on the release.
      bonusPressed = 1;
    }
  } else {
    // The setting is written once, on release. During the drag only the value held here and the
    // knob's position change.
    if (draggingTextSpeed && harfell) harfell->SetTextSpeed(textSpeedValue);
    if (draggingMouseSpeed && harfell && harfell->input) harfell->input->SetMouseSpeed(mouseSpeedValue);
    draggingTextSpeed = draggingMouseSpeed = 0;
    bonusPressed = 0;
  }
  struct Drag {
    int32_t dragging;
    CSprite* knob;
    int32_t* value;
  };
  for (const Drag& d : {Drag{draggingTextSpeed, textSpeedKnob, &textSpeedValue},
                        Drag{draggingMouseSpeed, mouseSpeedKnob, &mouseSpeedValue}}) {
    if (!d.dragging || !d.knob) continue;
    // Centres the knob on the pointer, keeps it in its travel and rounds to a value. A left edge
    // of 450 gives 29 * 0.09 = 2.61, so 3, and the knob snaps to KnobX(3) = 454.
    const int32_t x = std::clamp(pointerX - FrameWidth(d.knob) / 2, kKnobMin, kKnobMax);
    *d.value = Nearest(static_cast<float>(x - kKnobMin) * 0.09f);
    d.knob->SetPosition(KnobX(*d.value), d.knob->y);
  }
  return 1;
}

int32_t CWndOptions::HandleInput() {
  auto run = [this](uint32_t command) {
    OnCommand(command, 0);
    return 0;
  };
  // The panel is asked before the replace question. With both up the panel normally has no answer
  // and PanelPass returns -1, so control goes on to the question.
  if (IsUp(Box(kPanelBox))) {
    const int32_t r = PanelPass();
    if (r >= 0) return r;
  }
  if (IsUp(Box(kReplaceBox))) {
    const int32_t r = ReplaceQuestionPass();
    if (r >= 0) return r;
  }
  if (CMessageBox* quit = Box(kQuitBox); IsUp(quit)) {
    const int32_t r = quit->TakeResult(1);
    if (r == 1) {
      quit->Show(0);
      SetButtonsInput(1);
      // With no game running yet the film is stopped before the program closes.
      if (harfell && harfell->GetGameProgress() < GAME_PROGRESS_RUNNING) StopFilm();
      // The base class's OnClose is named outright: this class's own version would only ask the
      // question again.
      CMDClient::OnClose();
      return 0;
    }
    if (r == 2) {
      quit->Show(0);
      SetButtonsInput(1);
      return 1;
    }
  }
  if (CMessageBox* quality = Box(kQualityBox); IsUp(quality)) {
    const int32_t r = quality->TakeResult(1);
    // ToggleSoundQuality has already applied the new setting, so a refusal has to put back both
    // the setting and the look of the switch.
    if (r == 2 && harfell) {
      harfell->SetSoundHigh(previousSoundQuality);
      ShowSwitch(3, previousSoundQuality);
    }
    if (r == 1 || r == 2) {
      quality->Show(0);
      SetButtonsInput(1);
      return 1;
    }
  }
  if (!AnyBoxBusy()) {
    const std::pair<CButton*, uint32_t> order[] = {
        {quitButton, CMD_QUIT},          {backButton, CMD_BACK},           {loadButton, CMD_LOAD},
        {saveButton, CMD_SAVE},          {switches[0], CMD_SHADOWS},       {switches[1], CMD_TRANSPARENCY},
        {switches[2], CMD_SPEECH_TEXT},  {switches[3], CMD_SOUND_QUALITY}, {volumeButtons[1], CMD_EFFECT_DOWN},
        {volumeButtons[0], CMD_EFFECT_UP}, {volumeButtons[3], CMD_SPEECH_DOWN}, {volumeButtons[2], CMD_SPEECH_UP},
        {volumeButtons[5], CMD_MUSIC_DOWN}, {volumeButtons[4], CMD_MUSIC_UP}};
    // The first clicked button wins and ends the pass, so at most one command runs per pass.
    for (const auto& [b, command] : order)
      if (b && b->TakeEvent() == BUTTON_EVENT_CLICKED) return run(command);
    if (bonusPressed) {
      bonusPressed = 0;
      return run(CMD_BONUS);
    }
  }
  // List and scroll buttons stay live while the panel is up, unlike the page buttons above.
  if (QuestionsIdle()) {
    if (scrollUp && scrollUp->TakeEvent() == BUTTON_EVENT_CLICKED) return run(CMD_SCROLL_UP);
    if (scrollDown && scrollDown->TakeEvent() == BUTTON_EVENT_CLICKED) return run(CMD_SCROLL_DOWN);
    int32_t line = -1;
    // The result reports a click anywhere, not a hit, so a command may be sent with no line under
    // the pointer. SelectSlot then keeps the earlier choice.
    if (ListHitTest(&line) == 1) {
      pointedLine = line;
      bool othersIdle = true;
      for (uint32_t id : kQuestionBoxes)
        if (CMessageBox* b = Box(id); b && b->GetState() != 0) othersIdle = false;
      if (othersIdle) return run(CMD_SELECT_LINE);
    } else {
      pointedLine = line;
    }
  }
  return 1;
}

int32_t CWndOptions::MoveCursor() {
  if (harfell && harfell->cursor) harfell->cursor->SetPosition(pointerX, pointerY);
  return 1;
}

int32_t CWndOptions::Render(int32_t withCursor) {
  CQelDraw* display = harfell ? harfell->Display() : nullptr;
  if (!display) return 0;
  if (background) display->DrawBackground(background->id, 0);
  // The preview bitmap is drawn on the background before names and sprites, so those lie over it
  // where they overlap.
  if (CSprite* t = Slots() ? Slots()->ThumbnailSprite() : nullptr; t && t->visible && t->bitmap) {
    const POINT at{t->x, t->y};
    const RECT whole{0, 0, static_cast<int32_t>(t->bitmap->width), static_cast<int32_t>(t->bitmap->height)};
    display->DrawBitmapAt(SavegameSlots::kThumbnailId, &whole, &at, 0, 0, 0);
  }
  // Turns the selected slot into a row number. With nothing selected and the list at its top this
  // is -1, which matches no row.
  DrawNames(selectedSlot - firstLine);
  if (gui) gui->DrawScreenList(display, harfell->Sound());
  DrawVersion(1, 0, 1, 545, 426);
  // The cursor is drawn last, over everything else. Callers about to load or write pass 0, so no
  // pointer is left in the picture during the wait.
  if (withCursor) UpdateCursor();
  display->Present();
  return 1;
}

int32_t CWndOptions::UpdateCursor() {
  CCursor* cursor = harfell ? harfell->cursor : nullptr;
  if (!cursor) return 0;
  int32_t kind = 1;
  CObject* hit = gui ? gui->GetHitObject() : nullptr;
  auto enabled = [](CButton* b) { return b && b->GetState() != BUTTON_STATE_DISABLED; };
  if (hit && !AnyBoxBusy()) {
    if ((hit == backButton && enabled(backButton)) || (hit == saveButton && enabled(saveButton))) kind = 2;
    for (CObject* o : std::initializer_list<CObject*>{loadButton, quitButton, textSpeedKnob, mouseSpeedKnob, bonus})
      if (o && hit == o) kind = 2;
    for (CButton* b : volumeButtons)
      if (b && hit == b) kind = 2;
    for (CButton* b : switches)
      if (b && hit == b) kind = 2;
  }
  if (QuestionsIdle()) {
    if ((hit && hit == scrollUp && enabled(scrollUp)) || (hit && hit == scrollDown && enabled(scrollDown))) kind = 2;
    if (hit && hit == thumb && (loadMode || saveMode)) kind = 2;
    if (pointedLine >= 0 && nameLines[pointedLine]) {
      // In load mode an empty row offers nothing, so the cursor stays plain there. In save mode
      // the blank row can be named and counts as usable.
      if ((loadMode && !nameLines[pointedLine]->GetText().empty()) || saveMode) kind = 2;
    }
  }
  cursor->SetKind(kind);
  cursor->Draw(harfell->Display());
  return 1;
}

// --- commands ---------------------------------------------------------------------

int32_t CWndOptions::OnCommand(uint32_t command, intptr_t lParam) {
  (void)lParam;
  if (command >= CMD_SHIFT_A && command < CMD_SHIFT_A + 26) {
    // Letters are turned back into scan codes so that each typed character goes through
    // NameEntryKey. The third letter gives code 46, which LetterOf maps to 'c' again.
    NameEntryKey(kLetterScan[command - CMD_SHIFT_A], 1);
    return 1;
  }
  if (command >= CMD_LETTER_A && command < CMD_LETTER_A + 26) {
    NameEntryKey(kLetterScan[command - CMD_LETTER_A], 0);
    return 1;
  }
  if (command >= CMD_DIGIT_1 && command < CMD_DIGIT_1 + 9) {
    // Digit 5 becomes 4 + 2 = scan code 6, from which NameEntryKey makes '1' + 4 = '5'. Zero has
    // code 11 and its own case below.
    NameEntryKey(static_cast<int32_t>(command - CMD_DIGIT_1) + 2, 0);
    return 1;
  }
  switch (command) {
    case CMD_BACK: Leave(); return 1;
    case CMD_LOAD: SelectLoadMode(); return 1;
    case CMD_SAVE: SelectSaveMode(); return 1;
    case CMD_SCROLL_UP: ScrollUp(); return 1;
    case CMD_SCROLL_DOWN: ScrollDown(); return 1;
    case CMD_SHADOWS: ToggleShadows(); return 1;
    case CMD_TRANSPARENCY: ToggleTransparency(); return 1;
    case CMD_SPEECH_TEXT: ToggleSpeechText(); return 1;
    case CMD_EFFECT_DOWN: EffectVolumeDown(); return 1;
    case CMD_EFFECT_UP: EffectVolumeUp(); return 1;
    case CMD_SPEECH_DOWN: SpeechVolumeDown(); return 1;
    case CMD_SPEECH_UP: SpeechVolumeUp(); return 1;
    case CMD_MUSIC_DOWN: MusicVolumeDown(); return 1;
    case CMD_MUSIC_UP: MusicVolumeUp(); return 1;
    case CMD_SELECT_LINE: SelectSlot(); return 1;
    case CMD_ENTER: EnterRouting(); return 1;
    case CMD_ESCAPE: EscapeRouting(); return 1;
    case CMD_SPACE: NameEntryKey(57, 0); return 1;
    case CMD_BACKSPACE: NameEntryKey(14, 0); return 1;
    case CMD_DIGIT_0: NameEntryKey(11, 0); return 1;
    case CMD_BONUS: PlayBonus(); return 1;
    case CMD_QUIT: OnClose(); return 1;
    case CMD_SOUND_QUALITY: ToggleSoundQuality(); return 1;
    default: return 0;
  }
}

int32_t CWndOptions::EnterRouting() {
  CMessageBox* panel = Box(kPanelBox);
  CMessageBox* replace = Box(kReplaceBox);
  // With no slot chosen there is nothing to confirm, so Enter is swallowed.
  if (IsUp(panel) && selectedSlot == -1) return 1;
  if (IsUp(panel) && IsUp(replace)) {
    // Enter and Escape only set the result, 1 to accept and 2 to refuse; the next idle pass takes
    // it as it would a button click. The question lies over the panel, so it gets the key first.
    replace->SetResult(1);
    return 1;
  }
  if (!IsUp(panel)) {
    if (nameEntry) return NameEntryKey(28, 0);
    for (uint32_t id : kQuestionBoxes)
      if (CMessageBox* b = Box(id); IsUp(b)) {
        b->SetResult(1);
        return 1;
      }
    return 1;
  }
  // Loading needs only the selected slot, which SelectSlot keeps only if its preview could be
  // read. Saving needs a name as well.
  if (loadMode || (saveMode && !typedName.empty())) panel->SetResult(1);
  return 1;
}

int32_t CWndOptions::EscapeRouting() {
  CMessageBox* panel = Box(kPanelBox);
  CMessageBox* replace = Box(kReplaceBox);
  if (IsUp(panel) && IsUp(replace)) {
    replace->SetResult(2);
    return 1;
  }
  if (IsUp(panel)) {
    // The panel is asked before the name entry, so Escape while typing in the panel closes it as a
    // whole; PanelPass ends the entry on the way.
    panel->SetResult(2);
    return 1;
  }
  if (nameEntry) return NameEntryKey(1, 0);
  for (uint32_t id : kQuestionBoxes)
    if (CMessageBox* b = Box(id); IsUp(b)) {
      b->SetResult(2);
      return 1;
    }
  return Leave();
}

int32_t CWndOptions::Toggle(int32_t which) {
  // The switches are set as toggles, so after the click the button's state is already the new
  // setting. Only the mark still has to follow it.
  const int32_t on = switches[which] && switches[which]->GetState() == BUTTON_STATE_PRESSED ? 1 : 0;
  if (marks[which]) marks[which]->SetFrame(on ? 2 : 1);
  return on;
}

int32_t CWndOptions::ToggleShadows() {
  const int32_t on = Toggle(0);
  if (harfell) harfell->SetShadows(on);
  return 1;
}

int32_t CWndOptions::ToggleTransparency() {
  const int32_t on = Toggle(1);
  if (harfell) {
    harfell->SetTransparency(on);
    // The display keeps a switch of its own for translucency and is told along with the setting.
    if (harfell->Display()) harfell->Display()->SetTranslucencySwitch(on);
  }
  return 1;
}

int32_t CWndOptions::ToggleSpeechText() {
  const int32_t on = Toggle(2);
  if (harfell) harfell->SetSpeechText(on);
  return 1;
}

int32_t CWndOptions::ToggleSoundQuality() {
  const int32_t on = Toggle(3);
  if (!harfell) return 1;
  // The old value has to be read before the new one is stored, since the quality question restores
  // it on refusal.
  previousSoundQuality = harfell->GetSoundHigh();
  harfell->SetSoundHigh(on);
  if (CMessageBox* box = Box(kQualityBox)) {
    box->Show(1);
    SetButtonsInput(0);
  }
  return 1;
}

int32_t CWndOptions::VolumeStep(int32_t kind, int32_t direction) {
  CQelSound* sound = harfell ? harfell->Sound() : nullptr;
  if (!sound) return 1;
  const int32_t v = kind == 0 ? sound->GetEffectVolume() : kind == 1 ? sound->GetSpeechVolume() : sound->GetMusicVolume();
  // One step is 128 / 12. From 64 upwards that is 74.67, rounded to 75, which is frame 8; the
  // volume is then taken from the frame, 7 * 10.67, again 75. Going through the frame keeps
  // volumes on 13 fixed steps from 0 to 128, and the frame's clamp also holds the volume at both
  // ends.
  const int32_t n = Nearest(static_cast<float>(v) + static_cast<float>(direction) * 10.666666f);
  const int32_t f = VolumeToFrame(n);
  if (levels[kind]) levels[kind]->SetFrame(static_cast<uint32_t>(f));
  const int32_t volume = Nearest(static_cast<float>(f) * 10.666666f - 10.666666f);
  if (kind == 0) {
    sound->SetEffectVolume(volume);
    // The sample is asked for after the volume is set, so the player hears the new level.
    if (effectSample) effectSample->SetRequest(SOUND_REQUEST_PLAY);
  } else if (kind == 1) {
    sound->SetSpeechVolume(volume);
    if (speechSample) speechSample->SetRequest(SOUND_REQUEST_PLAY);
  } else {
    sound->SetMusicVolume(volume);
    if (musicSample) musicSample->SetRequest(SOUND_REQUEST_PLAY);
  }
  return 1;
}

int32_t CWndOptions::SetButtonsInput(int32_t on) {
  // The scroll buttons are left out because the list is still used while the panel is open.
  for (CButton* b : {quitButton, loadButton, saveButton, backButton})
    if (b) b->EnableInput(on);
  for (CButton* b : volumeButtons)
    if (b) b->EnableInput(on);
  for (CButton* b : switches)
    if (b) b->EnableInput(on);
  return 1;
}

int32_t CWndOptions::StopFeedbackSounds() {
  CQelSound* sound = harfell ? harfell->Sound() : nullptr;
  if (!sound) return 1;
  for (CObject* s : std::initializer_list<CObject*>{musicSample, speechSample, effectSample})
    if (s) sound->StopSound(s->id, 0, 0);
  return 1;
}

int32_t CWndOptions::OnClose() {
  if (CMessageBox* quit = Box(kQuitBox)) {
    // Only asks. HandleInput does the closing once the question is answered with yes; without the
    // box nothing happens.
    quit->Show(1);
    SetButtonsInput(0);
  }
  return 1;
}

int32_t CWndOptions::OnActivate(bool shownFlag) {
  if (!shownFlag) return 1;
  if (harfell && harfell->Display()) harfell->Display()->AddDirtyRect(nullptr);
  // Puts the pointer in the middle of an 800 by 600 page.
  if (harfell && harfell->input) harfell->input->SetMousePosition(400, 300);
  // The game client hides its cursor when it asks for the page.
  if (harfell && harfell->cursor) harfell->cursor->SetVisible(1, 0);
  return 1;
}

int32_t CWndOptions::Leave() {
  if (!frame || frame->inactive) return 0;
  // The page is taken down before another client is activated, so callers must not touch its
  // objects after this and have to end the pass.
  OnExit();
  if (harfell && harfell->GetGameProgress() != GAME_PROGRESS_NONE) {
    frame->ActivateClient(kGameClient);
    return 1;
  }
  // Without a game the way back leads to the film, which is told the speech text setting as it may
  // have been changed on this page.
  if (auto* cutscene = dynamic_cast<CWndCutscene*>(frame->FindClient(kCutsceneClient)))
    cutscene->SetSubtitles(harfell ? harfell->GetSpeechText() : 0);
  frame->ActivateClient(kCutsceneClient);
  return 1;
}

int32_t CWndOptions::PlayBonus() {
  if (!frame || frame->inactive) return 0;
  OnExit();
  if (harfell && harfell->GetGameProgress() < GAME_PROGRESS_RUNNING) {
    // The progress is raised and the film stopped before the switch, because the game client is
    // about to run although no game was started.
    harfell->SetGameProgress(GAME_PROGRESS_RUNNING);
    StopFilm();
  }
  CWndGame* game = GameClient();
  if (game && game->engine && game->engine->scripts) game->engine->scripts->SwitchScene(SCENE_OUTRO, 0, 0);
  frame->ActivateClient(kGameClient);
  return 1;
}

// --- the load and save panel -----------------------------------------------------------

int32_t CWndOptions::SelectLoadMode() { return SelectPanelMode(0); }

int32_t CWndOptions::SelectSaveMode() { return SelectPanelMode(1); }

// Both panel modes open the same list with nothing chosen; only the title
// and the mode flags differ.
int32_t CWndOptions::SelectPanelMode(int32_t save) {
  // Asking again for the mode already open changes nothing, so the selection survives.
  if (save ? saveMode : loadMode) return 1;
  saveMode = save ? 1 : 0;
  loadMode = save ? 0 : 1;
  if (saveTitle) saveTitle->SetVisible(saveMode, 0);
  if (loadTitle) loadTitle->SetVisible(loadMode, 0);
  selectedSlot = -1;
  pointedLine = -1;
  if (CMessageBox* panel = Box(kPanelBox)) {
    // The confirm button stays disabled until SelectSlot has found something to confirm.
    if (panel->GetFirstButton()) panel->GetFirstButton()->SetState(BUTTON_STATE_DISABLED);
    panel->Show(1);
  }
  SetButtonsInput(0);
  return 1;
}

int32_t CWndOptions::ScrollUp() {
  // May step past the end of the list; LayoutList clamps the value before using it.
  --firstLine;
  return LayoutList();
}

int32_t CWndOptions::ScrollDown() {
  ++firstLine;
  return LayoutList();
}

int32_t CWndOptions::LayoutList() {
  const int32_t count = GetSavegameCount();
  // Save mode offers one blank row for a new savegame while there is room. With three savegames
  // rows 0 to 2 show names, row 3 is blank but can be clicked, and the rest are hidden; in load
  // mode row 3 is hidden too.
  const int32_t extra = saveMode && count < kLines ? 1 : 0;
  const int32_t lines = std::min(count + extra, kLines);
  if (loadMode || saveMode) {
    // The number of lines is capped at kLines, so the upper bound is 0 and the list rests at its
    // first line with both scroll buttons disabled.
    firstLine = std::clamp(firstLine, 0, std::max(0, lines - kLines));
    if (scrollUp) scrollUp->SetState(firstLine > 0 ? BUTTON_STATE_NORMAL : BUTTON_STATE_DISABLED);
    if (scrollDown) scrollDown->SetState(lines - firstLine > kLines ? BUTTON_STATE_NORMAL : BUTTON_STATE_DISABLED);
  } else {
    firstLine = 0;
    for (CButton* b : {scrollUp, scrollDown})
      if (b) b->SetState(BUTTON_STATE_DISABLED);
  }
  if (thumb) {
    thumb->SetVisible(1, 0);
    thumb->SetScaleAxes(2);
    thumb->SetScalePercent(100.0f, 0);
    thumb->SetPosition(222, 123);
  }
  const std::vector<std::string> names = Slots() ? Slots()->Names() : std::vector<std::string>{};
  for (int32_t i = 0; i < kLines; ++i) {
    CFont* line = nameLines[i];
    if (!line) continue;
    const int32_t s = firstLine + i;
    if (s < count) {
      // The savegame count and the names have to agree: the names are indexed up to the count
      // without a check of their size.
      line->SetText(names[static_cast<size_t>(s)]);
      line->SetVisible(1, 1);
    } else if (s == count && extra) {
      line->SetText("");
      line->SetVisible(1, 1);
    } else {
      line->SetText("");
      line->SetVisible(0, 1);
    }
  }
  if (loadButton) loadButton->SetState(count == 0 ? BUTTON_STATE_DISABLED : BUTTON_STATE_NORMAL);
  return 1;
}

int32_t CWndOptions::DrawNames(int32_t highlight) {
  CQelDraw* display = harfell ? harfell->Display() : nullptr;
  if (!display) return 0;
  const bool mode = loadMode || saveMode;
  for (int32_t i = 0; i < kLines; ++i) {
    CFont* line = nameLines[i];
    if (!line || !line->visible) continue;
    // Without a panel the list is only for show and drawn grey. With one open the selected row is
    // red and the others light.
    if (!mode)
      line->SetColor(display->MakeColor(96, 96, 96));
    else if (i == highlight)
      line->SetColor(display->MakeColor(255, 0, 0));
    else
      line->SetColor(display->MakeColor(240, 235, 220));
    if (nameEntry && i == highlight && caretShown) {
      const std::string text = line->GetText();
      // The caret is a letter added for this one drawing and taken off again, so it does not get
      // into the saved name.
      line->SetText(text + "l");
      line->Draw(display);
      line->SetText(text);
    } else {
      line->Draw(display);
    }
  }
  return 1;
}

int32_t CWndOptions::ListHitTest(int32_t* line) {
  *line = -1;
  for (int32_t i = 0; i < kLines; ++i) {
    if (nameLines[i] && nameLines[i]->visible && nameLines[i]->HitTest(pointerX, pointerY, 0)) {
      *line = i;
      break;
    }
  }
  // Tells whether the left button was clicked, wherever the pointer is. The row goes out through
  // the parameter and stays -1 if no visible row is hit.
  return (buttons & kLeftClick) ? 1 : 0;
}

int32_t CWndOptions::BlinkCaret() {
  if (caretTimer->IsExpired()) {
    // The caret changes every 300 ms, so one blink on and off takes about 600 ms.
    caretTimer->Start(kCaretMs);
    caretShown = !caretShown;
  }
  return 1;
}

// A click on the confirm button is also a click for the list, which
// selects again: an enabled button keeps its state, or the click it is
// about to report would be lost.
void CWndOptions::EnableConfirm(CButtonSprite* confirm, bool enable) {
  if (!confirm) return;
  if (!enable) confirm->SetState(BUTTON_STATE_DISABLED);
  else if (confirm->GetState() == BUTTON_STATE_DISABLED) confirm->SetState(BUTTON_STATE_NORMAL);
}

int32_t CWndOptions::SelectSlot() {
  // A click beside the list leaves the slot as it was. This matters for the confirm button, whose
  // click arrives here too and must not lose the choice.
  if (pointedLine >= 0) selectedSlot = firstLine + pointedLine;
  if (selectedSlot < 0 || selectedSlot >= kLines) return 1;
  CFont* line = nameLines[selectedSlot - firstLine];
  CMessageBox* panel = Box(kPanelBox);
  CButtonSprite* confirm = panel ? panel->GetFirstButton() : nullptr;
  if (loadMode) {
    if (line && !line->GetText().empty() && Slots() && Slots()->LoadSavegamePreview(selectedSlot)) {
      EnableConfirm(confirm, true);
    } else {
      // An empty row or a preview that cannot be read drops the selection, so load mode can only
      // confirm a slot whose preview was read.
      selectedSlot = -1;
      EnableConfirm(confirm, false);
    }
  } else if (saveMode) {
    // A running timer goes on; a stopped one starts the blinking.
    caretTimer->Start(kCaretMs);
    nameEntry = 1;
    // The row holds what has been typed so far, as NameEntryKey writes each change to it, so a
    // second click during entry starts from the same text.
    typedName = line ? line->GetText() : std::string();
    EnableConfirm(confirm, !typedName.empty());
  }
  return 1;
}

void CWndOptions::WriteTypedName() {
  // Draws the finished name without cursor or caret before the write holds up the page.
  Render(0);
  if (harfell && harfell->Display()) harfell->Display()->Present();
  if (harfell) harfell->SetBusyCursor(1, 0);
  // The slot becomes the current one only if the write succeeded; the list is read again either
  // way.
  if (Slots() && Slots()->WriteSavegame(selectedSlot, typedName)) Slots()->SetCurrentSlot(selectedSlot);
  RefreshSavegameList();
  if (harfell) harfell->SetBusyCursor(0, 0);
}

int32_t CWndOptions::NameEntryKey(int32_t scan, int32_t shift) {
  if (!nameEntry) return 1;
  // Shift and caps lock cancel each other: with the lock on, a shifted letter comes out small.
  const bool upper = (shift != 0) != plat::CapsLockOn();
  if (const char letter = LetterOf(scan)) {
    typedName += upper ? static_cast<char>(letter - 'a' + 'A') : letter;
  } else if (scan >= 2 && scan <= 11) {
    // Digits are taken as typed, whatever the lock says.
    typedName += scan == 11 ? '0' : static_cast<char>('1' + scan - 2);
  } else if (scan == 57) {
    typedName += ' ';
  } else if (scan == 14) {
    if (!typedName.empty()) typedName.pop_back();
  } else if (scan == 1) {
    // Escape ends the entry and drops the selection, but the row still shows the typed text until
    // LayoutList rewrites it.
    nameEntry = 0;
    selectedSlot = -1;
    return 1;
  } else if (scan == 28) {
    // Enter with an empty name is ignored and the entry goes on.
    if (typedName.empty()) return 1;
    // Entry ends before the question is shown, so further keys cannot change the name that
    // ReplaceQuestionPass will write.
    nameEntry = 0;
    const int32_t count = GetSavegameCount();
    const std::vector<std::string> names = Slots() ? Slots()->Names() : std::vector<std::string>{};
    // Only a slot that already has a named savegame needs the question. With three savegames slot
    // 1 asks, while the blank row, slot 3, is written at once.
    if (selectedSlot < count && selectedSlot >= 0 && !names[static_cast<size_t>(selectedSlot)].empty()) {
      if (CMessageBox* replace = Box(kReplaceBox)) replace->Show(1);
      SetButtonsInput(0);
      return 1;
    }
    WriteTypedName();
    return 1;
  }
  // A character beyond the limit is cut off again at once, so a full name simply stops growing.
  if (typedName.size() > kMaxNameLength) typedName.resize(kMaxNameLength);
  if (selectedSlot >= firstLine && selectedSlot < firstLine + kLines && nameLines[selectedSlot - firstLine])
    nameLines[selectedSlot - firstLine]->SetText(typedName);
  CMessageBox* panel = Box(kPanelBox);
  if (IsUp(panel) && panel->GetFirstButton())
    EnableConfirm(panel->GetFirstButton(), !typedName.empty());
  return 0;
}

void CWndOptions::ClosePanel() {
  // The modes are cleared before LayoutList runs, so the blank save row disappears. LayoutList
  // also refills the rows from the stored names, which discards text typed but not saved.
  loadMode = 0;
  saveMode = 0;
  if (loadTitle) loadTitle->SetVisible(0, 0);
  if (saveTitle) saveTitle->SetVisible(0, 0);
  selectedSlot = -1;
  pointedLine = -1;
  nameEntry = 0;
  ShowCapturedThumbnail();
  LayoutList();
  if (CMessageBox* panel = Box(kPanelBox)) panel->Show(0);
  SetButtonsInput(1);
  panelOpened = 0;
}

// After a finished save: the panel closes, the written slot stays selected
// as the story's slot.
void CWndOptions::FinishSave() {
  loadMode = 0;
  saveMode = 0;
  if (loadTitle) loadTitle->SetVisible(0, 0);
  if (saveTitle) saveTitle->SetVisible(0, 0);
  LayoutList();
  ShowCapturedThumbnail();
  if (CMessageBox* panel = Box(kPanelBox)) panel->Show(0);
  SetButtonsInput(1);
  panelOpened = 0;
}

// The panel's load reads the savegame into the game state and leaves the
// scene change to the game client, which sees the fresh restore when it is
// shown again; unlike the book's load no autosave is skipped and no scene is
// requested here. The loaded slot becomes the story's slot, and the restored
// difficulty the setting the scenes play and the autosave writes.
int32_t CWndOptions::LoadFromPanel(int32_t slot) {
  // The current slot and difficulty change only after a successful read, so a failed load leaves
  // the story's slot alone.
  SavegameSlots* slots = Slots();
  if (!slots || !slots->ReadSavegame(slot)) return 0;
  slots->SetCurrentSlot(slot);
  if (harfell && harfell->stateMachine) harfell->SetDifficulty(harfell->stateMachine->GetDifficulty());
  return 1;
}

// -1: go on with the page input; else the pass's result.
int32_t CWndOptions::PanelPass() {
  CMessageBox* panel = Box(kPanelBox);
  // Runs once for each opening, on the first pass that finds the panel up; closing the panel
  // clears the flag for the next time.
  if (!panelOpened) {
    panelOpened = 1;
    if (saveMode) ShowCapturedThumbnail();
    LayoutList();
  }
  const int32_t answer = panel->TakeResult(1);
  if (answer == 2) {
    if (saveMode) NameEntryKey(1, 0);
    ClosePanel();
    return 1;
  }
  if (answer == 1 && selectedSlot < 0) return 1;
  if (answer == 1 && loadMode) {
    // The page is drawn without its cursor before the read, and the busy cursor covers the time
    // the read takes.
    Render(0);
    if (harfell && harfell->Display()) harfell->Display()->Present();
    if (harfell) harfell->SetBusyCursor(1, 0);
    const int32_t loaded = LoadFromPanel(selectedSlot);
    if (harfell) harfell->SetBusyCursor(0, 0);
    if (!loaded) {
      // Nothing was restored: the panel stays, the selection goes.
      selectedSlot = -1;
      if (panel->GetFirstButton()) panel->GetFirstButton()->SetState(BUTTON_STATE_DISABLED);
      LayoutList();
      return 1;
    }
    if (harfell && harfell->GetGameProgress() < GAME_PROGRESS_RUNNING) {
      // Has to happen before Leave, which picks the next client by the progress: with none it
      // would go back to the film instead of the loaded game.
      harfell->SetGameProgress(GAME_PROGRESS_RUNNING);
      StopFilm();
    }
    panel->Show(0);
    // The box belongs to the frame and outlasts this visit. Its state is set down at once, since
    // the page leaves now and does not wait for later passes to finish it.
    panel->SetState(0);
    SetButtonsInput(1);
    loadMode = 0;
    panelOpened = 0;
    Leave();
    // Leave has deleted the page's objects, so the 0 keeps OnIdle from drawing with them.
    return 0;
  }
  if (answer == 1 && saveMode) {
    NameEntryKey(28, 0);
    // NameEntryKey has either written the game or opened the replace question. In the second case
    // nothing is saved yet, and the panel waits for ReplaceQuestionPass.
    if (CMessageBox* replace = Box(kReplaceBox); replace && replace->GetState() != 0) return 1;
    FinishSave();
    return 1;
  }
  return -1;
}

int32_t CWndOptions::ReplaceQuestionPass() {
  CMessageBox* replace = Box(kReplaceBox);
  const int32_t answer = replace->TakeResult(1);
  if (answer == 1) {
    replace->Show(0);
    SetButtonsInput(1);
    // Uses the slot and name kept since the entry ended. FinishSave follows the write because it
    // closes the panel with the slot still selected.
    WriteTypedName();
    LayoutList();
    FinishSave();
    return 1;
  }
  if (answer == 2) {
    replace->Show(0);
    SetButtonsInput(1);
    // A refusal gives up the whole save, not just the name: the panel closes and the typed text is
    // dropped.
    ClosePanel();
    return 1;
  }
  return -1;
}
