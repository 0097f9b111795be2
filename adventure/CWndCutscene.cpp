/*
 * Shows one film as a client of the frame. PlayCutscene opens it, each OnIdle pass decodes and
 * shows a frame, steps on and sleeps until the next is due, and OnClose ends it and hands over to
 * the game client. The film is opened on the archive's own handle, so the archive stays open for
 * as long as the film exists. OnInit has to run first, since it finds the frame and the mixer that
 * OpenVideo uses.
 */
#include "adventure/CWndCutscene.h"

#include <cstdio>
#include <vector>

#include "adventure/CHarfellFrame.h"
#include "engine/CCursor.h"
#include "engine/CQelDraw.h"
#include "engine/CQelInput.h"
#include "engine/CQelSound.h"
#include "engine/CResourceManager.h"
#include "engine/ClientFactories.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/sound/AudioDevice.h"
#include "platform/video/Film.h"

namespace {
constexpr int32_t kGameClient = 1;
constexpr int32_t kOptionsClient = 0;
constexpr int32_t kFadeIn = 1;
}  // namespace

CWndCutscene::CWndCutscene() : archive(std::make_unique<CResourceManager>()) {}

CWndCutscene::~CWndCutscene() { CloseVideo(); }

void CWndCutscene::Register() {
  RegisterClientFactory(kClientId, [] { return static_cast<CMDClient*>(new CWndCutscene); });
}

// --- films ------------------------------------------------------------------------------

int32_t CWndCutscene::PlayCutscene() {
  // A film that does open leaves the finished flag as it was, so clearing an old 1 is up to the
  // caller.
  CloseVideo();
  OpenVideo();
  // A film that cannot be played ends at once, as a skipped one does: the
  // scene waiting for it goes on.
  if (!film) finished = 1;
  return 1;
}

void CWndCutscene::StopCutscene() {
  CloseVideo();
  subtitles = 0;
  finished = 1;
}

int32_t CWndCutscene::OpenVideo() {
  const char* base = nullptr;
  int32_t mask = 0;
  // Bit 0 wins when both are set: a discMask of 3 opens K44 with mask 1.
  if (discMask & 1) {
    base = "K44";
    mask = 1;
  } else if (discMask & 2) {
    base = "K45";
    mask = 2;
  }
  if (!base || !harfell) return 0;
  const std::string path = harfell->BuildResourcePath(mask, base, ".KRF");
  if (path.empty() || !archive->OpenArchive(path)) {
    plat::LogMessage(std::string("no film archive ") + base);
    return 0;
  }
  std::vector<ArchiveEntry> entries;
  archive->ReadDirectory(entries);
  for (const ArchiveEntry& e : entries) {
    // Entries without parts are passed over because the first part's offset and size are read
    // next. The search ends at the first match, even if that film fails to open.
    if (e.dataId != movieId || e.partOffsets.empty()) continue;
    film = plat::Film::Open(*archive->GetArchiveHandle(), e.partOffsets[0], e.partSizes[0], mixer);
    break;
  }
  if (!film) {
    char line[80];
    std::snprintf(line, sizeof line, "film 0x%X cannot be played from %s", movieId, base);
    plat::LogMessage(line);
    archive->CloseArchive();
    return 0;
  }
  fullCopy = 1;
  return 1;
}

// The film goes before the archive whose handle it was opened on.
void CWndCutscene::CloseVideo() {
  if (film) film.reset();
  archive->CloseArchive();
}

void CWndCutscene::DecodeAndCopy() {
  CQelDraw* display = harfell ? harfell->Display() : nullptr;
  // Frames are always whole, so the copy-all request needs nothing more.
  fullCopy = 0;
  // The film must exist here; OnIdle tests it before calling.
  if (!film->DecodeFrame() || !display) return;
  int32_t pitch = 0, width = 0, height = 0;
  const bool is565 = display->GetPixelFormat() == PIXEL_FORMAT_565;
  if (uint16_t* front = display->LockFrontBuffer(&pitch, &width, &height)) {
    film->CopyTo(front, pitch, width, height, 0, 0, is565);
    display->UnlockFrontBuffer();
    return;
  }
  // Reached when the visible image cannot be locked: the frame goes into the back buffer and
  // Present brings it to the screen.
  if (uint16_t* back = display->LockBackBuffer(&pitch, &width, &height)) {
    film->CopyTo(back, pitch, width, height, 0, 0, is565);
    display->UnlockBackBuffer();
    display->AddDirtyRect(nullptr);
    display->Present();
  }
}

// --- client slots -----------------------------------------------------------------------

int32_t CWndCutscene::OnIdle() {
  if (!shown || !frame || frame->inactive) return 0;
  if (!film) {
    // Activated without a film (none chosen, or it could not be opened).
    OnClose();
    return 1;
  }
  DecodeAndCopy();
  if (!film) return 1;
  // Tested after the copy, so the frame just decoded is seen before the film closes.
  if (film->CurrentFrame() >= film->FrameCount()) {
    OnClose();
    return 1;
  }
  film->NextFrame();
  // The next frame's time: slept, not spun.
  const int64_t ns = film->NsUntilDue();
  // Rounds up to whole milliseconds so as not to wake early: 16,200,000 ns gives 17 ms, where
  // plain division would give 16.
  if (ns > 0) plat::Sleep(static_cast<uint32_t>((ns + plat::kNsPerMs - 1) / plat::kNsPerMs));
  return 1;
}

void CWndCutscene::ClearScreenTwice() {
  CQelDraw* display = harfell ? harfell->Display() : nullptr;
  if (!display) return;
  for (int i = 0; i < 2; ++i) {
    display->FillScreen(0, 0);
    display->Present();
  }
}

int32_t CWndCutscene::OnClose() {
  if (!frame || frame->inactive) return 0;
  // The finished flag is set before the game client becomes active, so a scene that resumes there
  // already finds it at 1.
  StopCutscene();
  ClearScreenTwice();
  frame->ActivateClient(kGameClient);
  return 1;
}

int32_t CWndCutscene::OnActivate(bool shownFlag) {
  if (shownFlag) {
    if (frame && frame->input) frame->input->SetMousePosition(400, 300);
    if (harfell && harfell->cursor) harfell->cursor->SetPosition(400, 300);
    if (film && film->CurrentFrame() > 1) {
      film->Pause(false);
      fullCopy = 1;
    }
    return 1;
  }
  if (film && film->CurrentFrame() > 1) film->Pause(true);
  if (fade && harfell && harfell->Display()) harfell->Display()->StartTransition(kFadeIn);
  return 1;
}

int32_t CWndCutscene::OnCommand(uint32_t command, intptr_t lParam) {
  (void)lParam;
  switch (command) {
    case kCmdEscape:
      // With skipping forbidden the key is still reported as handled; it just has no effect.
      if (skipAllowed) OnClose();
      return 1;
    case kCmdOptions:
      GoToOptions();
      return 1;
    default:
      return 0;
  }
}

void CWndCutscene::GoToOptions() {
  if (!frame || frame->inactive || !harfell) return;
  // The options can be reached from a film only before the game has come to the running stage.
  if (harfell->GetGameProgress() >= GAME_PROGRESS_RUNNING) return;
  ClearScreenTwice();
  if (harfell->cursor) harfell->cursor->SetVisible(1, 0);
  harfell->SetBusyCursor(1, 0);
  frame->InitClient(kOptionsClient);
  frame->ActivateClient(kOptionsClient);
  harfell->SetBusyCursor(0, 0);
}

int32_t CWndCutscene::OnInit() {
  if (initialised) return 1;
  harfell = dynamic_cast<CHarfellFrame*>(frame);
  CQelSound* sound = harfell ? harfell->Sound() : nullptr;
  plat::AudioDevice* device = sound ? sound->GetDriver() : nullptr;
  mixer = device ? device->GetMixer() : nullptr;
  return CMDClient::OnInit();
}

int32_t CWndCutscene::OnExit() {
  skipAllowed = 1;
  // The film is closed before the mixer it was opened with is forgotten. The archive object stays
  // for a later OnInit.
  CloseVideo();
  mixer = nullptr;
  return CMDClient::OnExit();
}
