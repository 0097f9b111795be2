/*
 * Checks how a sound object turns requests into playback on the sound layer. SetRequest states
 * what is wanted, and the next Update(layer) moves the state and starts, pauses or stops the tone.
 * A test therefore sets a request, updates, then compares the object's own state with what the
 * layer reports. Tests move time themselves with AdvanceMs, so sample ends, loop positions and
 * fade steps fall on known updates.
 */
#include "engine/CSoundBase.h"

#include <gtest/gtest.h>

#include "engine/CMusic.h"
#include "engine/CSoundFX.h"
#include "engine/CSpeech.h"
#include "tests/engine/SoundLayerFixture.h"

namespace {

constexpr uint32_t kData = 0x800301;

class SoundObjectTest : public SoundLayerTest {
 protected:
  // A sound object on a registered tone of `ms` milliseconds.
  CSoundFX& Fx(int ms) {
    Open();
    fx.SetSample(ToneSound(kData, KIND_EFFECT_SOUND, ms));
    return fx;
  }
  // Time moves first, so the Update already sees a sample that ended within this frame. Fades are
  // not stepped here; a test that needs them calls the layer's UpdateFades itself.
  void Frame(int ms = 17) {
    AdvanceMs(ms);
    fx.Update(layer.get());
  }
  // gtest builds a new fixture for each test, so no request or state carries over from one test to
  // the next.
  CSoundFX fx;
};

TEST(SoundObjects, KindsAndDefaults) {
  CSpeech speech;
  CMusic music;
  CSoundFX effect;
  EXPECT_EQ(speech.kind, static_cast<uint32_t>(KIND_SPEECH));
  EXPECT_EQ(music.kind, static_cast<uint32_t>(KIND_MUSIC));
  EXPECT_EQ(effect.kind, static_cast<uint32_t>(KIND_SOUND_FX));
  for (CSoundBase* s : {static_cast<CSoundBase*>(&speech), static_cast<CSoundBase*>(&music),
                        static_cast<CSoundBase*>(&effect)}) {
    EXPECT_EQ(s->category, static_cast<uint32_t>(CATEGORY_ELEMENT));
    EXPECT_EQ(s->GetSample(), nullptr);
    EXPECT_EQ(s->loopStart, 0);
    EXPECT_EQ(s->loopEnd, 0);
    EXPECT_EQ(s->loopCount, 1);
    EXPECT_EQ(s->startFlag, 0);
    EXPECT_EQ(s->request, SOUND_REQUEST_STOP);
    EXPECT_EQ(s->state, SOUND_STATE_STOPPED);
    EXPECT_EQ(s->playMode, SOUND_MODE_WHOLE);
    EXPECT_EQ(s->stopPending, 0);
    EXPECT_TRUE(s->IsDone());
    EXPECT_EQ(s->fade, 0);
  }
  // Fade, loop count and request are moved off their defaults first, so the checks after Reset
  // prove that it restores them.
  effect.SetFade(1);
  effect.SetLoopCount(0);
  effect.SetRequest(SOUND_REQUEST_PLAY);
  effect.Reset();
  EXPECT_EQ(effect.fade, 0);
  EXPECT_EQ(effect.loopCount, 1);
  EXPECT_TRUE(effect.IsDone());
}

TEST_F(SoundObjectTest, PlayIsDoneOneUpdateAfterTheSampleEnds) {
  Fx(100);
  fx.SetRequest(SOUND_REQUEST_PLAY);
  // IsDone turns false with the request itself, before any Update, so code that waits on it cannot
  // slip through before playback has begun.
  EXPECT_FALSE(fx.IsDone());
  fx.Update(layer.get());
  EXPECT_EQ(fx.state, SOUND_STATE_PLAYING);
  EXPECT_TRUE(layer->IsSoundPlaying(kData));
  for (int i = 0; i < 5; ++i) Frame();  // 85 ms
  EXPECT_FALSE(fx.IsDone());
  Frame();  // 102 ms: the sample has ended; a stop is requested
  EXPECT_FALSE(fx.IsDone());
  EXPECT_EQ(fx.stopPending, 1);
  // The stop requested by the previous Update is carried out by this one, which is why a waiter
  // sees the end one frame late.
  Frame();
  EXPECT_TRUE(fx.IsDone());
  EXPECT_EQ(fx.state, SOUND_STATE_STOPPED);
}

TEST_F(SoundObjectTest, TransitionsOfTheStateTable) {
  struct Case {
    const char* name;
    SoundPlayState from;
    SoundRequest request;
    SoundPlayState to;
    bool layerPlaying, layerPaused, done;
  };
  // Stopped plus pause leaves the state at STOPPED but IsDone false, so the state alone does not
  // tell whether a sound is done.
  std::vector<Case> cases = {
      {"stopped + play", SOUND_STATE_STOPPED, SOUND_REQUEST_PLAY, SOUND_STATE_PLAYING, true, false, false},
      {"stopped + stop", SOUND_STATE_STOPPED, SOUND_REQUEST_STOP, SOUND_STATE_STOPPED, false, false, true},
      {"stopped + pause", SOUND_STATE_STOPPED, SOUND_REQUEST_PAUSE, SOUND_STATE_STOPPED, false, false, false},
      {"playing + play", SOUND_STATE_PLAYING, SOUND_REQUEST_PLAY, SOUND_STATE_PLAYING, true, false, false},
      {"playing + stop", SOUND_STATE_PLAYING, SOUND_REQUEST_STOP, SOUND_STATE_STOPPED, false, false, true},
      {"playing + pause", SOUND_STATE_PLAYING, SOUND_REQUEST_PAUSE, SOUND_STATE_PAUSED, false, true, false},
      {"paused + play", SOUND_STATE_PAUSED, SOUND_REQUEST_PLAY, SOUND_STATE_PLAYING, true, false, false},
      {"paused + stop", SOUND_STATE_PAUSED, SOUND_REQUEST_STOP, SOUND_STATE_STOPPED, false, false, true},
      {"paused + pause", SOUND_STATE_PAUSED, SOUND_REQUEST_PAUSE, SOUND_STATE_PAUSED, false, true, false},
  };
  // The tone must outlast the whole table. Nine cases of one 17 ms frame take 153 ms, far below
  // 5000, so no case sees a natural end.
  Fx(5000);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The layer keeps its own playing and paused status, so it is stopped separately from
    // resetting the object; otherwise one case would leak into the next.
    layer->StopSound(0, 15, 0);
    fx.Reset();
    fx.SetSample(sounds.back().get());
    // Bring the object (and the layer) into the starting state.
    if (c.from != SOUND_STATE_STOPPED) {
      fx.SetRequest(SOUND_REQUEST_PLAY);
      fx.Update(layer.get());
    }
    if (c.from == SOUND_STATE_PAUSED) {
      fx.SetRequest(SOUND_REQUEST_PAUSE);
      fx.Update(layer.get());
    }
    ASSERT_EQ(fx.state, c.from);
    fx.SetRequest(c.request);
    // A single Update has to complete the transition.
    Frame();
    EXPECT_EQ(fx.state, c.to);
    EXPECT_EQ(layer->IsSoundPlaying(kData), c.layerPlaying);
    EXPECT_EQ(layer->IsSoundPaused(kData), c.layerPaused);
    EXPECT_EQ(fx.IsDone(), c.done);
  }
}

TEST_F(SoundObjectTest, ReplayFromPauseByModeAndStartFlag) {
  Fx(1000);
  plat::Mixer* m = layer->GetDriver()->GetMixer();
  auto positionMs = [&] { return m->PositionMs(Entry(kData)->sample); };
  // Mode 0: from the beginning.
  fx.SetRequest(SOUND_REQUEST_PLAY);
  fx.Update(layer.get());
  Frame(300);
  fx.SetRequest(SOUND_REQUEST_PAUSE);
  fx.Update(layer.get());
  fx.SetRequest(SOUND_REQUEST_PLAY);
  fx.Update(layer.get());
  EXPECT_EQ(positionMs(), 0);
  // Mode 1: from the loop start.
  fx.SetPlayMode(SOUND_MODE_LOOP_BLOCK);
  fx.SetLoopRange(400, -1);
  fx.SetStartFlag(1);
  // The object is playing again at this point, so it is paused once more to take the
  // paused-to-playing path. No time passes before the position is read, so it shows where playback
  // restarted.
  fx.SetRequest(SOUND_REQUEST_PAUSE);
  fx.Update(layer.get());
  fx.SetRequest(SOUND_REQUEST_PLAY);
  fx.Update(layer.get());
  EXPECT_NEAR(static_cast<double>(positionMs()), 400, 1);
}

TEST_F(SoundObjectTest, LoopBlockToTheEndLoopsForEver) {
  Fx(200);
  fx.SetPlayMode(SOUND_MODE_LOOP_BLOCK);
  fx.SetLoopRange(100, -1);
  fx.SetLoopCount(0);
  fx.SetStartFlag(1);
  fx.SetRequest(SOUND_REQUEST_PLAY);
  fx.Update(layer.get());
  // 600 frames of 17 ms make 10200 ms, about a hundred passes over the 100 ms block from 100 to
  // 200.
  for (int i = 0; i < 600; ++i) Frame();  // ten seconds
  EXPECT_EQ(fx.state, SOUND_STATE_PLAYING);
  EXPECT_FALSE(fx.IsDone());
  int64_t pos = layer->GetDriver()->GetMixer()->PositionMs(Entry(kData)->sample);
  // The total time ends right on a block boundary, at position 100, so the lower bound leaves 1 ms
  // of slack.
  EXPECT_GE(pos, 99);
  EXPECT_LT(pos, 200);
}

TEST_F(SoundObjectTest, FadedStopIsDoneAtOnceWhileTheSampleFadesOut) {
  // The tone must outlast both fades: 40 + 100 steps of 47 ms are at most 6580 ms, so the end of
  // playback below can only come from the fade.
  Fx(10000);
  fx.SetFade(1);
  fx.SetRequest(SOUND_REQUEST_PLAY);
  fx.Update(layer.get());
  EXPECT_EQ(SampleVolume(kData), 0);  // fading in
  for (int i = 0; i < 40; ++i) {
    AdvanceMs(47);
    layer->UpdateFades();
  }
  EXPECT_EQ(SampleVolume(kData), 75);
  fx.SetRequest(SOUND_REQUEST_STOP);
  // The object lets go at once, while the layer goes on playing the tone and finishes the fade
  // without further calls to fx.Update.
  fx.Update(layer.get());
  EXPECT_TRUE(fx.IsDone());
  EXPECT_EQ(fx.state, SOUND_STATE_STOPPED);
  EXPECT_TRUE(layer->IsSoundPlaying(kData));
  int steps = 0;
  while (layer->IsSoundPlaying(kData) && steps < 100) {
    AdvanceMs(47);
    layer->UpdateFades();
    ++steps;
  }
  // 37 steps bring 75 down to 1, and the 38th reaches silence and ends playback.
  EXPECT_EQ(steps, 38);  // 75 down by 2
}

TEST_F(SoundObjectTest, FailedPlayReleasesTheWaiterTwoUpdatesLater) {
  noDevice = true;
  layer = std::make_unique<CQelSound>();
  // Init succeeds even without a device, so the failure shows up only when a sound is played.
  ASSERT_EQ(layer->Init(nullptr, kRate, 16, 2), 0);
  fx.SetSample(ToneSound(kData, KIND_EFFECT_SOUND, 100));
  fx.SetRequest(SOUND_REQUEST_PLAY);
  fx.Update(layer.get());
  // The object enters PLAYING although nothing sounds. IsDone turns true on the third Update, so
  // waiting code needs no special case for a failed start.
  EXPECT_EQ(fx.state, SOUND_STATE_PLAYING);
  EXPECT_FALSE(fx.IsDone());
  fx.Update(layer.get());
  EXPECT_FALSE(fx.IsDone());
  fx.Update(layer.get());
  EXPECT_TRUE(fx.IsDone());
  // ResetState needs no layer at all.
  fx.SetRequest(SOUND_REQUEST_PLAY);
  fx.Update(layer.get());
  fx.ResetState();
  EXPECT_TRUE(fx.IsDone());
  EXPECT_EQ(fx.state, SOUND_STATE_STOPPED);
}

}  // namespace
