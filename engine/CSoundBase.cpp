/*
 * Turns stored script requests into sound layer calls, one Update at a time. SetRequest only
 * records what is wanted; Update compares it with state, so a play, stop or pause already carried
 * out is not sent again. Each request clears done, and Update sets it once a stop has been
 * handled.
 */
#include "engine/CSoundBase.h"

#include "engine/CQelSound.h"
#include "engine/CSound.h"

CSoundBase::CSoundBase(uint32_t category, uint32_t kind) : CObject(category, kind) { Reset(); }

void CSoundBase::Reset() {
  sample = nullptr;
  loopStart = 0;
  loopEnd = 0;
  loopCount = 1;
  startFlag = 0;
  request = SOUND_REQUEST_STOP;
  state = SOUND_STATE_STOPPED;
  playMode = SOUND_MODE_WHOLE;
  stopPending = 0;
  done = 1;
  fade = 0;
}

void CSoundBase::SetRequest(SoundRequest r) {
  request = r;
  done = 0;
  // Kept apart from request, so a stop followed by a play before the next Update still stops the
  // sound, then restarts it within that same Update.
  if (r == SOUND_REQUEST_STOP) stopPending = 1;
}

void CSoundBase::ResetState() {
  state = SOUND_STATE_STOPPED;
  done = 1;
}

uint32_t CSoundBase::SampleId() const { return sample ? sample->id : 0; }

int32_t CSoundBase::Update(CQelSound* layer) {
  const uint32_t id = SampleId();
  if (stopPending) {
    stopPending = 0;
    if (state != SOUND_STATE_STOPPED) {
      if (layer) layer->StopSound(id, SOUND_MASK_ONE, fade);
      state = SOUND_STATE_STOPPED;
    }
    done = 1;
  }
  switch (request) {
    case SOUND_REQUEST_PLAY:
      // A paused sound passes here too, so play after pause issues a full PlaySound again.
      if (state != SOUND_STATE_PLAYING) {
        SoundPlayParams p;
        p.soundId = id;
        p.loopCount = loopCount;
        p.fadeIn = fade;
        bool play = true;
        if (playMode == SOUND_MODE_WHOLE) {
          p.loopStart = 0;
          p.loopEnd = -1;
          p.startFlag = 1;
        } else if (playMode == SOUND_MODE_LOOP_BLOCK) {
          p.loopStart = loopStart;
          p.loopEnd = loopEnd;
          p.startFlag = startFlag;
        } else {
          play = false;
        }
        // Playing whatever the layer answers: a failed play is found ended
        // by the next update and stops the object.
        if (play && layer) layer->PlaySound(p);
        state = SOUND_STATE_PLAYING;
      } else if (layer && !layer->IsSoundPlaying(id) && !layer->IsSoundPaused(id)) {
        // Only marks the stop: state stays playing and done reads 0 until the next Update handles
        // stopPending.
        SetRequest(SOUND_REQUEST_STOP);
      }
      break;
    case SOUND_REQUEST_STOP:
      if (state != SOUND_STATE_STOPPED) {
        if (layer) layer->StopSound(id, SOUND_MASK_ONE, fade);
        state = SOUND_STATE_STOPPED;
        done = 1;
      }
      break;
    case SOUND_REQUEST_PAUSE:
      if (state == SOUND_STATE_PLAYING) {
        if (layer) layer->PauseSound(id, 1, SOUND_MASK_ONE);
        state = SOUND_STATE_PAUSED;
      }
      break;
  }
  return 1;
}
