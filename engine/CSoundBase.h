#pragma once
#include <cstdint>

#include "engine/CObject.h"

class CQelSound;
class CSound;

enum SoundRequest : int32_t {
  SOUND_REQUEST_PLAY = 0,
  SOUND_REQUEST_STOP = 1,
  SOUND_REQUEST_PAUSE = 2,
};

enum SoundPlayState : int32_t {
  SOUND_STATE_STOPPED = 0,
  SOUND_STATE_PLAYING = 1,
  SOUND_STATE_PAUSED = 2,
};

enum SoundPlayMode : int32_t {
  SOUND_MODE_WHOLE = 0,       // the whole sample from its start
  SOUND_MODE_LOOP_BLOCK = 1,  // the block between loop start and loop end
};

// A live sound that scripts control: requests are stored and carried out by
// Update once per frame against the sound layer, and the object keeps its own
// state so a script can wait until it is done.
class CSoundBase : public CObject {
 public:
  CSoundBase(uint32_t category, uint32_t kind);

  void Reset();
  void SetSample(CSound* s) { sample = s; }
  CSound* GetSample() const { return sample; }
  void SetRequest(SoundRequest r);
  void SetPlayMode(SoundPlayMode mode) { playMode = mode; }
  void SetLoopRange(int32_t startMs, int32_t endMs) {
    loopStart = startMs;
    loopEnd = endMs;
  }
  void SetLoopCount(int32_t count) { loopCount = count; }
  void SetStartFlag(int32_t flag) { startFlag = flag; }
  void SetFade(int32_t on) { fade = on; }
  bool IsDone() const { return done != 0; }
  // Stopped and done without asking the layer (its sounds were stopped
  // wholesale).
  void ResetState();
  int32_t Update(CQelSound* layer);

  CSound* sample = nullptr;  // borrowed
  int32_t loopStart = 0;
  int32_t loopEnd = 0;
  int32_t loopCount = 1;
  int32_t startFlag = 0;
  SoundRequest request = SOUND_REQUEST_STOP;
  SoundPlayState state = SOUND_STATE_STOPPED;
  SoundPlayMode playMode = SOUND_MODE_WHOLE;
  int32_t stopPending = 0;
  int32_t done = 1;
  int32_t fade = 0;

 private:
  uint32_t SampleId() const;
};
