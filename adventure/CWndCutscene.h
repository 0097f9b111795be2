#pragma once
#include <cstdint>
#include <memory>

#include "adventure/ICutsceneClient.h"
#include "engine/CMDClient.h"
#include "engine/DataId.h"

class CDialogEngine;
class CHarfellFrame;
class CResourceManager;
namespace plat {
class Film;
class Mixer;
}  // namespace plat

// The client that plays one film full screen (client 2): the film is read in
// place out of the video archive K44 (disc 1) or K45 (disc 2), one frame per
// idle pass goes straight into the visible image, its sound into the mixer,
// and the game client is active again when the film ends or is skipped.
class CWndCutscene : public CMDClient, public ICutsceneClient {
 public:
  static constexpr int32_t kClientId = 2;
  static constexpr uint32_t kCmdOptions = 40005;
  static constexpr uint32_t kCmdEscape = 40026;

  CWndCutscene();
  ~CWndCutscene() override;

  int32_t OnCommand(uint32_t command, intptr_t lParam) override;
  int32_t OnIdle() override;
  int32_t OnClose() override;
  int32_t OnActivate(bool shownFlag) override;
  int32_t OnInit() override;
  int32_t OnExit() override;

  // Chosen by the scene that asks for a film.
  void SetMovie(DataId id) { movieId = id; }
  void SetDisc(int32_t disc) { discMask = disc; }
  void SetFade(int32_t on) { fade = on; }
  int32_t GetFade() const { return fade; }
  void SetFinished(int32_t value) { finished = value; }
  int32_t IsFinished() const { return finished; }

  // ICutsceneClient.
  void SetSubtitles(int32_t on) override { subtitles = on; }
  int32_t GetFadeFlag() const override { return fade; }
  void SetDialogEngine(CDialogEngine* engine) override { dialogEngine = engine; }

  // Closes an open film and opens the chosen one; 1. A film that cannot be
  // opened counts as finished at once.
  int32_t PlayCutscene();
  // Closes the film, switches subtitles off and sets the finished flag.
  void StopCutscene();
  int32_t OpenVideo();
  void CloseVideo();
  void DecodeAndCopy();
  void GoToOptions();

  plat::Film* GetFilm() const { return film.get(); }
  int32_t GetSubtitles() const { return subtitles; }

  // Registers the cutscene client's factory as client 2 of the frame.
  static void Register();

  std::unique_ptr<CResourceManager> archive;
  CHarfellFrame* harfell = nullptr;
  CDialogEngine* dialogEngine = nullptr;
  std::unique_ptr<plat::Film> film;
  plat::Mixer* mixer = nullptr;
  DataId movieId = 0;
  int32_t discMask = 1;
  int32_t fade = 0;
  int32_t subtitles = 0;
  int32_t fullCopy = 0;
  int32_t skipAllowed = 1;
  int32_t finished = 0;

 private:
  // Black on both buffers.
  void ClearScreenTwice();
};
