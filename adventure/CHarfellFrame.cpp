#include "adventure/CHarfellFrame.h"

#include <cstdio>

#include "adventure/CButton.h"
#include "adventure/CDialogEngine.h"
#include "adventure/CStateMachine.h"
#include "engine/CBitmap.h"
#include "engine/CClipper.h"
#include "engine/CCursor.h"
#include "engine/CFont.h"
#include "engine/CLOCLoader.h"
#include "engine/CLocalisation.h"
#include "engine/CMDClient.h"
#include "engine/CMessageBox.h"
#include "engine/CObjectIOManager.h"
#include "engine/CQelDraw.h"
#include "engine/CQelInput.h"
#include "engine/CQelSound.h"
#include "engine/CResourceManager.h"
#include "engine/ClientFactories.h"
#include "engine/WindowProc.h"
#include "platform/Log.h"
#include "platform/Process.h"
#include "platform/SettingsStore.h"
#include "platform/Window.h"

namespace {

// The interface entries of K39 that the shared objects are built from.
constexpr DataId kInterfaceEntries[7] = {0x20F001, 0x20F002, 0x10F001, 0x4F013, 0x4F012, 0x4F010, 0x4F011};

struct ObjectSpec {
  ObjectId object;
  DataId data;
};
constexpr ObjectSpec kFontSpecs[4] = {{0x20F003, 0x20F002}, {0x20F001, 0x20F001}, {0x20F004, 0x20F001},
                                      {0x20F002, 0x20F002}};
constexpr ObjectSpec kCursorSpec = {0x3F001, 0x10F001};
constexpr ObjectSpec kBoxSpecs[5] = {
    {0x30F001, 0x4F012}, {0x30F002, 0x4F013}, {0x30F003, 0x4F013}, {0x30F004, 0x4F013}, {0x30F005, 0x4F013}};

struct ButtonSpec {
  ObjectId object;
  int32_t x, y;
};
constexpr DataId kFirstButtonData = 0x4F010;
constexpr DataId kSecondButtonData = 0x4F011;
constexpr ButtonSpec kButtonSpecs[5][2] = {
    {{0x4F010, 55, 12}, {0x4F011, 145, 12}},  {{0x4F012, 85, 100}, {0x4F013, 175, 100}},
    {{0x4F014, 85, 100}, {0x4F015, 175, 100}}, {{0x4F016, 85, 100}, {0x4F017, 175, 100}},
    {{0x4F018, 85, 100}, {0x4F019, 175, 100}},
};

// The twelve values the game writes back, in their order, with defaults.
struct SettingSpec {
  const char* name;
  int32_t fallback;
};
constexpr SettingSpec kShadows{"Shadows", 1};
constexpr SettingSpec kSpeechText{"SpeechText", 0};
constexpr SettingSpec kTransparency{"Transparency", 1};
constexpr SettingSpec kSoundHigh{"SoundHigh", 1};
constexpr SettingSpec kTextSpeed{"TextSpeed", 5};
constexpr SettingSpec kMouseSpeed{"MouseSpeed", 5};
constexpr SettingSpec kEffectVolume{"EffectVolume", 80};
constexpr SettingSpec kMusicVolume{"MusicVolume", 80};
constexpr SettingSpec kSpeechVolume{"SpeechVolume", 127};
constexpr SettingSpec kShowBonus{"ShowBonus", 0};
constexpr SettingSpec kDifficulty{"Difficulty", 2};
constexpr SettingSpec kFastRendering{"FastRendering", 0};

int32_t Read(const plat::SettingsStore& store, const SettingSpec& spec) {
  return static_cast<int32_t>(store.GetU32(spec.name).value_or(static_cast<uint32_t>(spec.fallback)));
}

}  // namespace

CHarfellFrame::CHarfellFrame() : CMDFrame(new CQelDraw, new CQelInput, new CQelSound) {
  clipper = new CClipper;
  fileManager = new CObjectIOManager;
  fileManager->AddLoader(new CLOCLoader);
}

CHarfellFrame::~CHarfellFrame() {
  // A start-up that failed after the game objects were made leaves them here.
  FreeGameObjects();
  delete localisation;
  localisation = nullptr;
  // The display still points at the clipper until the layers go.
  if (Display()) Display()->SetClipper(nullptr);
  delete clipper;
  clipper = nullptr;
  delete fileManager;
  fileManager = nullptr;
  // The frame window outlives the client windows that closing destroys; it
  // goes here, with no client left to route its messages to.
  active = nullptr;
  if (window && plat::IsWindow(window)) plat::DestroyWindow(window);
  window = 0;
  if (!className.empty()) plat::UnregisterWindowClass(className);
  if (instanceLocked_) plat::ReleaseInstanceLock(kClassName);
}

CQelDraw* CHarfellFrame::Display() const { return static_cast<CQelDraw*>(draw); }
CQelSound* CHarfellFrame::Sound() const { return static_cast<CQelSound*>(sound); }

// --- data location ---------------------------------------------------------

int32_t CHarfellFrame::LocateData() {
  if (!dataLocation.LocateData(*fileManager)) return 0;
  delete localisation;
  localisation = dataLocation.TakeLocalisation().release();
  return localisation ? 1 : 0;
}

// --- settings ---------------------------------------------------------------

int32_t CHarfellFrame::LoadSettings() {
  plat::SettingsStore store;
  if (!store.Open(kGameSettingsKey)) return 0;
  shadows = Read(store, kShadows);
  speechText = Read(store, kSpeechText);
  transparency = Read(store, kTransparency);
  soundHigh = Read(store, kSoundHigh);
  // Stored as read: only the setter clamps it.
  textSpeed = Read(store, kTextSpeed);
  const int32_t mouseSpeed = Read(store, kMouseSpeed);
  const int32_t effectVolume = Read(store, kEffectVolume);
  const int32_t musicVolume = Read(store, kMusicVolume);
  const int32_t speechVolume = Read(store, kSpeechVolume);
  showBonus = Read(store, kShowBonus);
  language = store.GetString("Language", 1023).value_or("English");
  difficulty = ClampDifficulty(Read(store, kDifficulty));
  fastRendering = Read(store, kFastRendering);
  if (input) input->SetMouseSpeed(mouseSpeed);
  if (Sound()) {
    Sound()->SetEffectVolume(effectVolume);
    Sound()->SetMusicVolume(musicVolume);
    Sound()->SetSpeechVolume(speechVolume);
  }
  store.Close();
  return 1;
}

// The whole set is written at once: a failed write keeps the old file.
int32_t CHarfellFrame::SaveSettings() {
  plat::SettingsStore store;
  if (!store.Open(kGameSettingsKey)) return 0;
  auto put = [&](const SettingSpec& spec, int32_t value) { store.SetU32(spec.name, static_cast<uint32_t>(value)); };
  put(kShadows, shadows);
  put(kSpeechText, speechText);
  put(kTransparency, transparency);
  put(kSoundHigh, soundHigh);
  put(kTextSpeed, textSpeed);
  put(kMouseSpeed, input ? input->GetMouseSpeed() : kMouseSpeed.fallback);
  put(kEffectVolume, Sound() ? Sound()->GetEffectVolume() : kEffectVolume.fallback);
  put(kMusicVolume, Sound() ? Sound()->GetMusicVolume() : kMusicVolume.fallback);
  put(kSpeechVolume, Sound() ? Sound()->GetSpeechVolume() : kSpeechVolume.fallback);
  put(kShowBonus, showBonus);
  put(kDifficulty, difficulty);
  put(kFastRendering, fastRendering);
  const bool written = store.Commit();
  store.Close();
  return written ? 1 : 0;
}

// --- window and devices -----------------------------------------------------

int32_t CHarfellFrame::Create(void* hInstance, int32_t hPrevInstance, int32_t nShowCommand,
                              const char* classNameArg) {
  instance = hInstance;
  prevInstance = hPrevInstance;
  showCommand = nShowCommand;
  const std::string wanted = classNameArg ? classNameArg : "";
  // One instance only: a window of the class in this process, or the lock
  // that another running game holds.
  if (plat::FindWindow(wanted)) return 0;
  if (!plat::TakeInstanceLock(wanted)) return 0;
  instanceLocked_ = 1;
  if (!hPrevInstance) {
    if (!plat::RegisterWindowClass(wanted, &WindowProc, plat::kClassDoubleClicks)) return 0;
  }
  className = wanted;
  window = plat::CreateWindow(className, className, plat::kStylePopup | plat::kStyleVisible, 0, 0, width, height, 0);
  if (!window) return 0;
  activeWindow = window;

  LoadSettings();

  if (!Display() || !Display()->Init(window)) return 0;
  if (!SetMode800x600()) {
    // The full-screen mode failed: the window is the fallback, as when
    // switching; a window that cannot be had either ends here.
    fullscreen = 0;
    Display()->RestoreDesktopMode();
    if (!SetScreenMode(800, 600)) return 0;
    FitClipperToDisplay();
  }
  if (!Display()->AttachWindowClipper()) return 0;

  if (!input || !input->Init(instance, window, 1, 0, 0)) return 0;
  input->SetAcquire(1);
  if (!input->ApplyAcquire()) return 0;

  // No sound output leaves the game silent, not stopped.
  soundAvailable = Sound() && Sound()->Init(reinterpret_cast<void*>(static_cast<uintptr_t>(window)),
                                            soundHigh == 1 ? 44100 : 22050, 16, 2)
                       ? 1
                       : 0;
  return CreateGuiFont();
}

int32_t CHarfellFrame::ShutdownDevices() {
  delete localisation;
  localisation = nullptr;
  if (Sound() && !Sound()->Shutdown()) return 0;
  if (input) {
    input->SetAcquire(0);
    if (!input->ApplyAcquire()) return 0;
    if (!input->Shutdown()) return 0;
  }
  if (Display()) {
    Display()->SetClipper(nullptr);
    if (!Display()->Shutdown()) return 0;
  }
  return 1;
}

void CHarfellFrame::FitClipperToDisplay() {
  if (!Display()) return;
  clipper->viewWidth = Display()->GetWidth();
  clipper->viewHeight = Display()->GetHeight();
}

int32_t CHarfellFrame::SetMode800x600() {
  int32_t r = CMDFrame::SetMode800x600();
  FitClipperToDisplay();
  return r;
}

int32_t CHarfellFrame::SetMode640x480() {
  int32_t r = CMDFrame::SetMode640x480();
  FitClipperToDisplay();
  return r;
}

int32_t CHarfellFrame::SetFullscreen(bool on) {
  UnregisterInterfaceBitmaps();
  int32_t r = CMDFrame::SetFullscreen(on);
  RegisterInterfaceBitmaps();
  FitClipperToDisplay();
  return r;
}

// --- clients ----------------------------------------------------------------

int32_t CHarfellFrame::CreateClients() {
  for (const ClientSpec& spec : kClients) {
    ClientFactory factory = FindClientFactory(spec.id);
    CMDClient* client = factory ? factory() : nullptr;
    if (!client) {
      plat::LogMessage(std::string("frame: no client \"") + spec.windowName + "\" is registered");
      return 0;
    }
    if (!client->Create(spec.id, spec.windowName, this) || !client->LoadAccel(spec.accelTable)) {
      delete client;
      return 0;
    }
    AddClient(client);
  }
  return 1;
}

// --- shared game objects ----------------------------------------------------

int32_t CHarfellFrame::CreateInterfaceObjects() {
  for (DataId id : kInterfaceEntries) interfaceResources->LoadArchiveEntry(id, "K39", 3);
  int32_t missing = 0;
  // Each object checked for its class: a missing entry, or one that built
  // something else, counts as missing.
  auto fetch = [&]<class T>(ObjectSpec spec, T*& out) {
    out = dynamic_cast<T*>(interfaceResources->FetchObject(spec.data, spec.object));
    if (!out) {
      char line[96];
      std::snprintf(line, sizeof line, "frame: interface object 0x%X (entry 0x%X of K39) is missing", spec.object,
                    spec.data);
      plat::LogMessage(line);
      ++missing;
    }
  };
  for (int i = 0; i < 4; ++i) fetch(kFontSpecs[i], fonts[i]);
  fetch(kCursorSpec, cursor);
  for (int i = 0; i < 5; ++i) fetch(kBoxSpecs[i], messageBoxes[i]);
  CButton* buttons[5][2] = {};
  for (int i = 0; i < 5; ++i) {
    fetch(ObjectSpec{kButtonSpecs[i][0].object, kFirstButtonData}, buttons[i][0]);
    fetch(ObjectSpec{kButtonSpecs[i][1].object, kSecondButtonData}, buttons[i][1]);
  }
  if (missing) return 0;
  for (int i = 0; i < 5; ++i) {
    for (int b = 0; b < 2; ++b) {
      buttons[i][b]->SetOrder(0xFFFF);
      const ButtonSpec& at = kButtonSpecs[i][b];
      if (b == 0)
        messageBoxes[i]->SetFirstButton(buttons[i][b], at.x, at.y);
      else
        messageBoxes[i]->SetSecondButton(buttons[i][b], at.x, at.y);
    }
  }
  for (int i = 0; i < 5; ++i) {
    messageBoxes[i]->SetCursor(cursor);
    if (i == 0) continue;
    messageBoxes[i]->SetTextFont(fonts[0]);
    fonts[0]->SetVisible(0, 1);
    fonts[0]->SetAlignment(0);
  }
  return 1;
}

// The seven bitmaps cover every shared object: objects built from the same
// entry share its bitmap.
std::vector<CBitmap*> CHarfellFrame::InterfaceBitmaps() const {
  std::vector<CBitmap*> out;
  if (!fonts[1] || !fonts[3] || !cursor || !messageBoxes[0] || !messageBoxes[1]) return out;
  CButtonSprite* first = messageBoxes[0]->GetFirstButton();
  CButtonSprite* second = messageBoxes[0]->GetSecondButton();
  for (CSprite* s : std::initializer_list<CSprite*>{fonts[1], fonts[3], cursor, messageBoxes[0], messageBoxes[1],
                                                    first, second})
    if (s && s->bitmap) out.push_back(s->bitmap);
  return out;
}

int32_t CHarfellFrame::RegisterInterfaceBitmaps() {
  CQelDraw* display = Display();
  const std::vector<CBitmap*> bitmaps = InterfaceBitmaps();
  if (!display || bitmaps.empty()) return 0;
  for (CBitmap* b : bitmaps) display->RegisterBitmap(b, 0);
  bitmapsRegistered_ = 1;
  const PixelFormat format = display->GetPixelFormat();
  if (format != PIXEL_FORMAT_555 && format != PIXEL_FORMAT_565) return 0;
  for (CFont* f : fonts) f->SetPixelFormat(format);
  cursor->SetPixelFormat(format);
  const uint16_t yellow = display->MakeColor(255, 255, 0);
  const uint16_t red = display->MakeColor(255, 0, 0);
  for (CFont* f : fonts) {
    f->SetInkKeyColor(yellow);
    f->SetColor(yellow);
  }
  fonts[0]->SetColor(red);
  cursor->outlineBaseColor = red;
  cursor->outlineColor = red;
  cursor->outline = 1;
  cursor->StartPulseTimer();
  return 1;
}

void CHarfellFrame::UnregisterInterfaceBitmaps() {
  if (!bitmapsRegistered_ || !Display()) return;
  for (CBitmap* b : InterfaceBitmaps()) Display()->UnregisterBitmap(b->id, 0);
  bitmapsRegistered_ = 0;
}

int32_t CHarfellFrame::CreateGameObjects() {
  interfaceResources = new CResourceManager;
  interfaceResources->Init();
  interfaceResources->SetFrameLink(&dataLocation);
  // Nothing can be shown without the shared fonts, cursor and boxes.
  if (!CreateInterfaceObjects()) return 0;
  RegisterInterfaceBitmaps();
  ShowSystemCursor(false);
  cursor->Init(Display(), input, window);
  if (Display()) {
    Display()->SetClipper(clipper);
    Display()->SetTranslucencySwitch(transparency);
  }
  stateMachine = new CStateMachine;
  dialogEngine = new CDialogEngine(stateMachine);
  dialogEngine->SetFrame(this);
  dialogEngine->Load();
  return 1;
}

void CHarfellFrame::FreeGameObjects() {
  // The thread draws the cursor: it ends before anything it reaches goes.
  if (cursor) cursor->StopThread(1);
  UnregisterInterfaceBitmaps();
  if (dialogEngine) {
    dialogEngine->Unload();
    delete dialogEngine;
    dialogEngine = nullptr;
  }
  delete stateMachine;
  stateMachine = nullptr;
  for (auto& f : fonts) f = nullptr;
  for (auto& b : messageBoxes) b = nullptr;
  cursor = nullptr;
  if (interfaceResources) {
    interfaceResources->Shutdown();
    delete interfaceResources;
    interfaceResources = nullptr;
  }
}

int32_t CHarfellFrame::DestroyGameObjects() {
  SaveSettings();
  if (cursor) cursor->StopThread(1);
  ShowSystemCursor(true);
  FreeGameObjects();
  return 1;
}

// --- busy cursor and transitions ---------------------------------------------

void CHarfellFrame::SetBusyCursor(int busy, int clearScreen) {
  if (!cursor) return;
  if (busy) {
    // Kind 11 with its hotspot, playing; then the thread takes over.
    cursor->SetFill(clearScreen);
    cursor->SetKind(CURSOR_WAIT);
    cursor->SetBusy(1);
    return;
  }
  // The thread reads the cursor while busy: it must have left busy mode
  // before kind, hotspot, play state and frame change back. The fill flag
  // too: a thread slow to draw its first busy frame would otherwise find the
  // end's flag instead of the start's, and the screen would be cleared or not
  // as the scheduler chose.
  cursor->SetBusy(0);
  cursor->SetFill(clearScreen);
  cursor->SetKind(CURSOR_NORMAL);
}

void CHarfellFrame::RestoreTransitionState() {
  if (Display()) Display()->RestoreTransitionState();
}
