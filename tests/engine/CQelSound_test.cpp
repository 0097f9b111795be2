/*
 * Drives CQelSound from opening an output through registering, playing, fading and stopping sounds
 * to the finished mix read back as a WAV file. Most tests open the layer, register generated tones
 * under ids, start them and move time on with AdvanceMs before they ask the layer, its table
 * entries or the mixer what became of the sample. A fade needs two things in order, time moved on
 * and then a call to UpdateFades. Table entries hold a sample handle while they play, and several
 * tests check that a handle is given up when its sound ends, fails to start or is unregistered.
 */
#include "engine/CQelSound.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <tuple>

#include <unistd.h>

#include "platform/File.h"
#include "platform/sound/WavDecoder.h"
#include "tests/engine/SoundLayerFixture.h"
#include "tests/fixtures/DataFiles.h"

namespace {

// Only the ids' being distinct matters to these tests. The number does not fix the kind: the test
// of passes further down registers speech and music under 0x8004xx ids as well.
constexpr uint32_t kEffect = 0x800301;
constexpr uint32_t kEffect2 = 0x800302;
constexpr uint32_t kSpeech = 0x1000301;
constexpr uint32_t kMusic = 0x2000003;

// --- opening the output -------------------------------------------------

using Attempt = std::tuple<int, int, int>;  // rate, bits, preference

// One opening scenario: what the device accepts, the exact list of formats the layer must ask for,
// and the state it must end in.
struct OpenCase {
  const char* name;
  uint32_t rate;
  std::function<bool(const plat::AudioFormat&, int)> accept;
  // Description given for preference 0; empty means the ordinary one. It lets a path that opens
  // still be turned down by its name.
  std::string firstPathName;
  std::vector<Attempt> attempts;
  int32_t result;
  // Rate and bits the layer reports afterwards: those of the format that opened, which may be
  // below the ones asked for, or 0 when none did.
  uint32_t rateAfter;
  uint16_t bitsAfter;
};

// The requested rate is tried at 16 bits with preference 0, then with preference 1; then come the
// lower rates at 16 bits and last 22050 and 11025 at 8 bits. A request for 44100 that nothing
// accepts thus makes six attempts, one for 22050 makes five, and 44100 is not tried at 8 bits. An
// emulated first path counts as a miss although it opened, so 44100 is asked for again with
// preference 1.
TEST(SoundLayerOpen, RetriesInTheOrderOfTheOutputAndFailsCleanly) {
  auto none = [](const plat::AudioFormat&, int) { return false; };
  auto any = [](const plat::AudioFormat&, int) { return true; };
  std::vector<OpenCase> cases = {
      {"nothing opens",
       44100,
       none,
       "",
       {{44100, 16, 0}, {44100, 16, 1}, {22050, 16, 1}, {11025, 16, 1}, {22050, 8, 1}, {11025, 8, 1}},
       0,
       0,
       0},
      {"first path", 22050, any, "", {{22050, 16, 0}}, 1, 22050, 16},
      {"first path is emulated", 44100, any, "Device: Emulated", {{44100, 16, 0}, {44100, 16, 1}}, 1, 44100, 16},
      {"only 11025 at 8 bits",
       22050,
       [](const plat::AudioFormat& f, int) { return f.rate == 11025 && f.bits == 8; },
       "",
       {{22050, 16, 0}, {22050, 16, 1}, {11025, 16, 1}, {22050, 8, 1}, {11025, 8, 1}},
       1,
       11025,
       8},
      {"below 11025 fails at once", 8000, any, "", {}, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Attempt> attempts;
    // The factory holds references to this round's attempts and case, so it is installed anew in
    // each round and removed after the loop.
    plat::SetAudioDeviceFactory([&]() -> std::unique_ptr<plat::AudioDevice> {
      auto d = std::make_unique<plat::VirtualAudioDevice>();
      plat::VirtualAudioDevice::Policy policy;
      policy.accept = [&](const plat::AudioFormat& f, int pref) {
        // Recorded before the answer is given, so refused formats show up in the list too.
        attempts.emplace_back(f.rate, f.bits, pref);
        return c.accept(f, pref);
      };
      std::string name = c.firstPathName;
      // The name is copied into the function because the local string ends when the factory
      // returns, while the device goes on using its policy.
      policy.describe = [name](int pref) { return pref == 0 && !name.empty() ? name : std::string("Device: Fine"); };
      d->SetPolicy(policy);
      return d;
    });
    // Declared after attempts, so the layer is destroyed before the vector its device's policy
    // writes to.
    CQelSound layer;
    EXPECT_EQ(layer.Init(nullptr, c.rate, 16, 2), c.result);
    EXPECT_EQ(attempts, c.attempts);
    EXPECT_EQ(layer.IsAvailable(), c.result == 1);
    EXPECT_EQ(layer.rate, c.rateAfter);
    EXPECT_EQ(layer.bits, c.bitsAfter);
    // Handle 0 carries the dialogue voice, which leaves 1 to 13 of the 14 for registered sounds.
    EXPECT_EQ(layer.sampleCount, c.result ? 14 : 0);
    // Shutting down succeeds after a failed Init as well.
    EXPECT_EQ(layer.Shutdown(), 1);
    EXPECT_FALSE(layer.IsAvailable());
  }
  // The last factory still refers to variables that ended with the loop.
  plat::SetAudioDeviceFactory(nullptr);
}

// --- registration -------------------------------------------------------

TEST_F(SoundLayerTest, RegistrationSortsByKindAndReRegistrationKeepsTheTable) {
  Open();
  // Two different volumes, so that an entry's volume shows which setting it was taken from.
  layer->SetEffectVolume(60);
  layer->SetMusicVolume(30);
  CSound* effect = ToneSound(kEffect, KIND_EFFECT_SOUND, 50);
  ToneSound(kSpeech, KIND_SPEECH_SOUND, 50);
  ToneSound(kMusic, KIND_MUSIC_SOUND, 50);
  EXPECT_EQ(layer->effectTable.count(kEffect), 1u);
  EXPECT_EQ(layer->speechTable.count(kSpeech), 1u);
  EXPECT_EQ(layer->musicTable.count(kMusic), 1u);
  EXPECT_EQ(Entry(kEffect)->volume, 60);

  // The right class with a kind that is no sound; the next object has a sound's kind but the wrong
  // category. Either mismatch alone must be enough to refuse.
  CSound wrongKind;
  wrongKind.kind = KIND_FRAME_TABLE;
  EXPECT_EQ(layer->RegisterSound(&wrongKind, 0), 0);
  // Only a CObject lies behind this pointer, so the refusal has to come before anything that only
  // a CSound has is read.
  CObject notASound(CATEGORY_BITMAP, KIND_EFFECT_SOUND);
  EXPECT_EQ(layer->RegisterSound(reinterpret_cast<CSound*>(&notASound), 0), 0);
  EXPECT_EQ(layer->RegisterSound(nullptr, 0), 0);

  // Same id again, now as music: the entry stays an effect and takes the
  // music volume; a playing sample goes on.
  ASSERT_EQ(layer->PlaySound(Once(kEffect)), 1);
  CSound* again = ToneSound(kEffect, KIND_MUSIC_SOUND, 50);
  EXPECT_EQ(layer->effectTable.count(kEffect), 1u);
  EXPECT_EQ(layer->musicTable.count(kEffect), 0u);
  EXPECT_EQ(Entry(kEffect)->sound, again);
  EXPECT_NE(Entry(kEffect)->sound, effect);
  EXPECT_EQ(Entry(kEffect)->volume, 30);
  EXPECT_TRUE(layer->IsSoundPlaying(kEffect));
  // Neither the refused calls nor the second registration of kEffect added an entry.
  EXPECT_EQ(layer->EntryCount(), 3u);
}

// A running sample reads the resource's data, so unregistering has to end it first. One sound is
// playing plainly and the other is fading out, since the second also has a fade record that must
// go.
TEST_F(SoundLayerTest, UnregisteringEndsTheSampleSoTheDataMayGo) {
  Open();
  ToneSound(kEffect, KIND_EFFECT_SOUND, 400);
  ToneSound(kEffect2, KIND_EFFECT_SOUND, 400);
  ASSERT_EQ(layer->PlaySound(Once(kEffect)), 1);
  ASSERT_EQ(layer->PlaySound(Once(kEffect2)), 1);
  ASSERT_EQ(layer->StopSound(kEffect2, 0, 1), 1);  // fading out
  // Fetched beforehand: once the entry is gone, the handle is the only way to ask the mixer about
  // the sample.
  SampleHandle h = Entry(kEffect)->sample;
  EXPECT_EQ(layer->UnregisterSound(kEffect, 0), 1);
  EXPECT_EQ(layer->GetDriver()->GetMixer()->State(h), plat::VoiceState::Done);
  EXPECT_EQ(layer->UnregisterSound(kEffect, 0), 0);
  EXPECT_EQ(layer->UnregisterSound(kEffect2, 0), 1);
  EXPECT_EQ(layer->FadeCount(), 0u);  // no record outlives its entry
  sounds.clear();                     // the resources go; nothing reads them any more
  // Longer than the 400 ms tones, so the mixer runs past the point where it would have read the
  // freed data.
  AdvanceMs(500);
  layer->UpdateFades();
  // With 1 as the second argument the call succeeds though no entry is left; with 0 there, a
  // missing id gave 0 above.
  EXPECT_EQ(layer->UnregisterSound(0, 1), 1);
  EXPECT_EQ(layer->EntryCount(), 0u);
}

// A group that frees its sounds lets go of exactly its own objects: an
// entry re-registered with another object of the same id stays.
TEST_F(SoundLayerTest, UnregisteringAnObjectTakesOnlyTheEntryThatHoldsIt) {
  Open();
  // The second registration takes over the entry, so the id stays known while no entry holds the
  // first object any more.
  CSound* first = ToneSound(kEffect, KIND_EFFECT_SOUND, 400);
  CSound* second = ToneSound(kEffect, KIND_EFFECT_SOUND, 400);
  EXPECT_EQ(layer->UnregisterSoundObject(first), 0);
  EXPECT_EQ(layer->UnregisterSoundObject(nullptr), 0);
  EXPECT_EQ(Entry(kEffect)->sound, second);
  ASSERT_EQ(layer->PlaySound(Once(kEffect)), 1);
  SampleHandle h = Entry(kEffect)->sample;
  // Removal by object ends the running sample just as removal by id does.
  EXPECT_EQ(layer->UnregisterSoundObject(second), 1);
  EXPECT_EQ(layer->GetDriver()->GetMixer()->State(h), plat::VoiceState::Done);
  EXPECT_EQ(layer->EntryCount(), 0u);
}

// --- playing, looping, pausing and stopping -----------------------------

TEST_F(SoundLayerTest, ASoundEndsExactlyAfterItsLengthTimesItsPasses) {
  Open();
  struct Case {
    const char* name;
    uint32_t kind;
    int32_t loopCount;
    int64_t endsAtMs;  // -1: never
  };
  // A tone of 100 ms with three passes ends at 3 * 100 = 300 ms. A loop count of 0 means endless,
  // so that case is checked after fifty passes and then stopped by hand.
  std::vector<Case> cases = {{"effect once", KIND_EFFECT_SOUND, 1, 100},
                             {"speech three times", KIND_SPEECH_SOUND, 3, 300},
                             {"music endless", KIND_MUSIC_SOUND, 0, -1}};
  uint32_t id = 0x800400;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ToneSound(++id, c.kind, 100);
    SoundPlayParams p = Once(id);
    p.loopCount = c.loopCount;
    ASSERT_EQ(layer->PlaySound(p), 1);
    if (c.endsAtMs < 0) {
      AdvanceMs(5000);
      EXPECT_TRUE(layer->IsSoundPlaying(id));
      layer->StopSound(id, 0, 0);
      EXPECT_FALSE(layer->IsSoundPlaying(id));
      continue;
    }
    // The end is exact to the millisecond: with three passes the sound still plays at 299 ms and
    // has ended at 300.
    AdvanceMs(c.endsAtMs - 1);
    EXPECT_TRUE(layer->IsSoundPlaying(id));
    AdvanceMs(1);
    EXPECT_FALSE(layer->IsSoundPlaying(id));
    EXPECT_EQ(Entry(id)->sample, kNoSample);  // reclaimed
  }
}

// One second is 88200 bytes, or 88.2 per millisecond. A start of 250 ms gives 22050, which is not
// a multiple of the 4-byte frame and becomes 22048; 600 ms gives 52920, which already is one. An
// end of -1 or one past the sound, such as 5000, means the sound's end, so starting at 600 the
// wrap comes after 400 ms.
TEST_F(SoundLayerTest, LoopBlockIsMappedFromMillisecondsToBytes) {
  Open();
  ToneSound(kMusic, KIND_MUSIC_SOUND, 1000);  // 22050 frames of 4 bytes
  struct Case {
    int32_t start, end;
    int64_t startByte;  // rounded down to whole frames
    int64_t wrapsAfterMs;
  };
  for (Case c : {Case{250, 500, 22048, 250}, Case{0, 400, 0, 400}, Case{600, -1, 52920, 400},
                 Case{600, 1000, 52920, 400}, Case{600, 5000, 52920, 400}}) {
    SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
    SoundPlayParams p = Once(kMusic);
    p.loopStart = c.start;
    p.loopEnd = c.end;
    p.loopCount = 0;
    ASSERT_EQ(layer->PlaySound(p), 1);
    plat::Mixer* m = layer->GetDriver()->GetMixer();
    SampleHandle h = Entry(kMusic)->sample;
    // Playback begins at the loop start, not at the beginning of the sound.
    EXPECT_EQ(m->PositionBytes(h), c.startByte);
    // For 250..500 the position after 248 ms must be at least 497, one less than the exact 498 to
    // allow for rounding. Three more milliseconds pass the wrap by one, so it must then lie
    // between 250 and 252.
    AdvanceMs(c.wrapsAfterMs - 2);
    EXPECT_GE(m->PositionMs(h), c.start + c.wrapsAfterMs - 3);
    AdvanceMs(3);
    EXPECT_LE(m->PositionMs(h), c.start + 2);  // wrapped to the loop start
    EXPECT_GE(m->PositionMs(h), c.start);
    AdvanceMs(10000);
    EXPECT_TRUE(layer->IsSoundPlaying(kMusic));
    // Without this the next round's PlaySound would find the sound still playing and leave it with
    // the old loop block.
    layer->StopSound(kMusic, 0, 0);
  }
}

// Of the 100 ms, 40 run before the pause and the paused second does not count, so 60 remain: still
// playing after 59 and finished after one more.
TEST_F(SoundLayerTest, PauseAndResumeHoldThePosition) {
  Open();
  ToneSound(kEffect, KIND_EFFECT_SOUND, 100);
  ASSERT_EQ(layer->PlaySound(Once(kEffect)), 1);
  AdvanceMs(40);
  layer->PauseSound(kEffect, 1, 0);
  EXPECT_TRUE(layer->IsSoundPaused(kEffect));
  // Paused and playing exclude each other, and once the sound has ended both answers are false.
  EXPECT_FALSE(layer->IsSoundPlaying(kEffect));
  AdvanceMs(1000);
  EXPECT_TRUE(layer->IsSoundPaused(kEffect));
  layer->PauseSound(kEffect, 0, SOUND_MASK_EFFECTS);
  EXPECT_TRUE(layer->IsSoundPlaying(kEffect));
  AdvanceMs(59);
  EXPECT_TRUE(layer->IsSoundPlaying(kEffect));
  AdvanceMs(1);
  EXPECT_FALSE(layer->IsSoundPlaying(kEffect));
  EXPECT_FALSE(layer->IsSoundPaused(kEffect));
}

// No time passes in this test, so nothing ends by itself and every change comes from the calls. Id
// 0 together with a mask addresses whole groups, and 15 covers all four.
TEST_F(SoundLayerTest, CategoryMasksAddressTheirGroupsOnly) {
  Open();
  ToneSound(kEffect, KIND_EFFECT_SOUND, 1000);
  ToneSound(kSpeech, KIND_SPEECH_SOUND, 1000);
  ToneSound(kMusic, KIND_MUSIC_SOUND, 1000);
  auto voiceMp3 = fixtures::Mp3SilentFrames(60);
  struct Case {
    uint32_t mask;
    bool effect, speech, music, voice;  // still running afterwards
  };
  for (Case c : {Case{SOUND_MASK_SPEECH, true, false, true, true}, Case{SOUND_MASK_MUSIC, true, true, false, true},
                 Case{SOUND_MASK_EFFECTS, false, true, true, true}, Case{SOUND_MASK_VOICE, true, true, true, false},
                 Case{SOUND_MASK_SPEECH | SOUND_MASK_VOICE, true, false, true, false},
                 Case{15, false, false, false, false}}) {
    SCOPED_TRACE(testing::Message() << "mask " << c.mask);
    for (uint32_t id : {kEffect, kSpeech, kMusic}) ASSERT_EQ(layer->PlaySound(Once(id)), 1);
    // A new file each round, because playing the line moves the read position on.
    plat::MemoryFile voice(voiceMp3);
    ASSERT_EQ(layer->PlayVoice(&voice, static_cast<uint32_t>(voiceMp3.size()), 1), 1);

    layer->PauseSound(0, 1, c.mask);
    EXPECT_EQ(layer->IsSoundPaused(kEffect), !c.effect);
    EXPECT_EQ(layer->IsSoundPaused(kSpeech), !c.speech);
    EXPECT_EQ(layer->IsSoundPaused(kMusic), !c.music);
    // Resuming with the same mask must bring back exactly what was paused, so that the stop below
    // starts from everything running.
    layer->PauseSound(0, 0, c.mask);
    EXPECT_TRUE(layer->IsSoundPlaying(kEffect) && layer->IsSoundPlaying(kSpeech) && layer->IsSoundPlaying(kMusic));

    layer->StopSound(0, c.mask, 0);
    EXPECT_EQ(layer->IsSoundPlaying(kEffect), c.effect);
    EXPECT_EQ(layer->IsSoundPlaying(kSpeech), c.speech);
    EXPECT_EQ(layer->IsSoundPlaying(kMusic), c.music);
    EXPECT_EQ(!layer->IsVoiceFinished(), c.voice);
    // Ends the survivors too. A voice line left running would make the next round's PlayVoice
    // succeed without starting anything.
    layer->StopSound(0, 15, 0);
  }
}

// The fourteenth sound finds handles 1 to 13 taken and is refused. When the thirteen have ended,
// the lowest handle is given out again, and the entry that held it before must have let go of it.
TEST_F(SoundLayerTest, ThirteenHandlesThenNoMore) {
  Open();
  for (uint32_t i = 0; i < 14; ++i) ToneSound(0x800500 + i, KIND_EFFECT_SOUND, 200);
  for (uint32_t i = 0; i < 13; ++i) EXPECT_EQ(layer->PlaySound(Once(0x800500 + i)), 1) << i;
  EXPECT_EQ(layer->PlaySound(Once(0x800500 + 13)), 0);
  EXPECT_FALSE(layer->IsSoundPlaying(0x800500 + 13));
  // Playing the same sound again changes nothing and succeeds.
  EXPECT_EQ(layer->PlaySound(Once(0x800500)), 1);
  // Once they end, their handles serve others and the old entries let go.
  AdvanceMs(200);
  EXPECT_EQ(layer->PlaySound(Once(0x800500 + 13)), 1);
  SampleHandle h = Entry(0x800500 + 13)->sample;
  EXPECT_EQ(h, 1);
  // If this entry still held handle 1, the stop below would end a sound that belongs to another
  // id.
  EXPECT_EQ(Entry(0x800500)->sample, kNoSample);
  layer->StopSound(0x800500, 0, 0);  // must not end the sound that now has handle 1
  EXPECT_TRUE(layer->IsSoundPlaying(0x800500 + 13));
}

// Each replay has to end or reuse the paused sample. Were it left behind, the thirteen handles
// would be used up well before the thirtieth round and PlaySound would return 0.
TEST_F(SoundLayerTest, ReplayingAPausedSoundDoesNotLeakItsHandle) {
  Open();
  ToneSound(kEffect, KIND_EFFECT_SOUND, 500);
  for (int round = 0; round < 30; ++round) {
    ASSERT_EQ(layer->PlaySound(Once(kEffect)), 1) << round;
    layer->PauseSound(kEffect, 1, 0);
  }
  int busy = 0;
  // Starts at 1 to leave out the voice's handle.
  for (SampleHandle h = 1; h < layer->sampleCount; ++h)
    busy += layer->GetDriver()->GetMixer()->State(h) != plat::VoiceState::Done;
  EXPECT_EQ(busy, 1);
}

TEST_F(SoundLayerTest, UnknownIdsAndUndecodableDataDoNothing) {
  Open();
  // Only playing reports an unknown id with 0; pausing and stopping one return 1.
  EXPECT_EQ(layer->PlaySound(Once(0x800999)), 0);
  EXPECT_EQ(layer->PauseSound(0x800999, 1, 0), 1);
  EXPECT_EQ(layer->StopSound(0x800999, 0, 1), 1);
  EXPECT_FALSE(layer->IsSoundPlaying(0x800999));
  EXPECT_FALSE(layer->IsSoundPaused(0x800999));
  // Three ways to fail: bytes that are no MP3, a well-formed WAV registered with
  // SOUND_FORMAT_NONE, and a RIFF header with no chunks after it.
  Sound(kEffect, KIND_EFFECT_SOUND, std::vector<uint8_t>(3000, 0x55), SOUND_FORMAT_MP3);
  Sound(kEffect2, KIND_EFFECT_SOUND, fixtures::Wav(kRate, 16, 1, fixtures::Tone(kRate, 1, 500, 50)), SOUND_FORMAT_NONE);
  Sound(kSpeech, KIND_SPEECH_SOUND, {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'});
  for (uint32_t id : {kEffect, kEffect2, kSpeech}) {
    EXPECT_EQ(layer->PlaySound(Once(id)), 0);
    EXPECT_EQ(Entry(id)->sample, kNoSample);
  }
  // Counts from 0 so that the voice is included: a failed start may not leave any handle in use.
  for (SampleHandle h = 0; h < layer->sampleCount; ++h)
    EXPECT_EQ(layer->GetDriver()->GetMixer()->State(h), plat::VoiceState::Done);
}

// Game code need not ask whether sound exists: without a device, play, pause and stop report
// success and no sound counts as playing.
TEST_F(SoundLayerTest, MissingDeviceMakesEveryCallAHarmlessNoOp) {
  noDevice = true;
  layer = std::make_unique<CQelSound>();
  EXPECT_EQ(layer->Init(nullptr, 44100, 16, 2), 0);
  EXPECT_FALSE(layer->IsAvailable());
  // There is no driver to pass calls on to, so each call below has to return before it would use
  // one.
  EXPECT_EQ(layer->GetDriver(), nullptr);
  ToneSound(kEffect, KIND_EFFECT_SOUND, 100);
  EXPECT_EQ(layer->PlaySound(Once(kEffect)), 1);
  // Returns 1 here even for an id that was not registered, whereas an open layer gives 0.
  EXPECT_EQ(layer->PlaySound(Once(0x800999)), 1);
  EXPECT_FALSE(layer->IsSoundPlaying(kEffect));
  EXPECT_FALSE(layer->IsSoundPaused(kEffect));
  EXPECT_EQ(layer->PauseSound(kEffect, 1, 15), 1);
  EXPECT_EQ(layer->StopSound(kEffect, 15, 1), 1);
  plat::MemoryFile voice(fixtures::Mp3SilentFrames(20));
  EXPECT_EQ(layer->PlayVoice(&voice, 20 * 417, 1), 1);
  EXPECT_EQ(voice.Tell(), 0u);  // nothing read
  // A voice that was accepted but not started counts as finished at once, so code waiting for the
  // line's end does not hang.
  EXPECT_TRUE(layer->IsVoiceFinished());
  EXPECT_EQ(layer->StopVoice(), 1);
  layer->PauseVoice(1);
  layer->UpdateFades();
  // Volumes are stored (clamped) all the same.
  EXPECT_EQ(layer->SetEffectVolume(-5), 1);
  EXPECT_EQ(layer->GetEffectVolume(), 0);
  layer->SetMusicVolume(200);
  EXPECT_EQ(layer->GetMusicVolume(), 127);
  layer->SetSpeechVolume(64);
  EXPECT_EQ(layer->GetSpeechVolume(), 64);
  // The lip-sync answer is random, but the same within one second.
  int first = layer->IsVoiceSilent();
  EXPECT_TRUE(first == 0 || first == 1);
  AdvanceMs(400);
  EXPECT_EQ(layer->IsVoiceSilent(), first);
  // Forty seconds with at least one change are asked for, because any single second may by chance
  // repeat the answer before it.
  int changes = 0, last = first;
  for (int s = 0; s < 40; ++s) {
    AdvanceMs(1000);
    int now = layer->IsVoiceSilent();
    changes += now != last;
    last = now;
  }
  EXPECT_GT(changes, 0);
  EXPECT_EQ(layer->Shutdown(), 1);
}

TEST_F(SoundLayerTest, ResetAndVolumeClamping) {
  CQelSound fresh;
  // The defaults hold from construction, before Init. Later expectations rest on them: an effect's
  // first fade-out step gives 75 - 2 = 73 and the music's 53 - 2 = 51.
  EXPECT_EQ(fresh.GetSpeechVolume(), 127);
  EXPECT_EQ(fresh.GetMusicVolume(), 53);
  EXPECT_EQ(fresh.GetEffectVolume(), 75);
  for (auto [in, out] : {std::pair{-5, 0}, {0, 0}, {64, 64}, {127, 127}, {200, 127}}) EXPECT_EQ(CQelSound::ClampVolume(in), out);
  Open();
  ToneSound(kMusic, KIND_MUSIC_SOUND, 1000);
  ASSERT_EQ(layer->PlaySound(Once(kMusic)), 1);
  layer->SetMusicVolume(90);
  // A new volume reaches the sample already running as well as the entry. The dialogue voice
  // differs: it takes its volume when a line starts.
  EXPECT_EQ(SampleVolume(kMusic), 90);
  EXPECT_EQ(Entry(kMusic)->volume, 90);
  layer->Shutdown();
  EXPECT_EQ(layer->GetMusicVolume(), 53);  // shutdown resets the volumes too
}

// --- fades --------------------------------------------------------------

// The fade period is a 32-bit float a hair above 46 ms, so the steps below
// advance 47 ms.
TEST_F(SoundLayerTest, FadesStepByTwoEvery46Milliseconds) {
  // At 2 per step, 63 steps reach 126 and the 64th is cut off at 127. Downwards, 63 steps leave 1
  // and the 64th reaches 0.
  Open();
  layer->SetMusicVolume(127);
  ToneSound(kMusic, KIND_MUSIC_SOUND, 100);
  SoundPlayParams p = Once(kMusic);
  // Endless, because the tone lasts 100 ms while 64 steps of 47 ms take about three seconds.
  p.loopCount = 0;
  p.fadeIn = 1;
  ASSERT_EQ(layer->PlaySound(p), 1);
  EXPECT_EQ(SampleVolume(kMusic), 0);
  AdvanceMs(47);
  layer->UpdateFades();
  EXPECT_EQ(SampleVolume(kMusic), 2);
  layer->UpdateFades();  // the timer has not run out again
  EXPECT_EQ(SampleVolume(kMusic), 2);
  // Counts the step already made above. The limit of 200 ends the loop should the fade not
  // complete.
  int steps = 1;
  while (layer->FadeCount() > 0 && steps < 200) {
    AdvanceMs(47);
    layer->UpdateFades();
    ++steps;
  }
  EXPECT_EQ(steps, 64);
  EXPECT_EQ(SampleVolume(kMusic), 127);

  // Fade out: 64 steps down, then the sample ends.
  layer->StopSound(kMusic, 0, 1);
  EXPECT_TRUE(layer->IsSoundPlaying(kMusic));
  steps = 0;
  while (layer->IsSoundPlaying(kMusic) && steps < 200) {
    AdvanceMs(47);
    layer->UpdateFades();
    ++steps;
  }
  EXPECT_EQ(steps, 64);
  EXPECT_EQ(layer->FadeCount(), 0u);
}

// The walk over the fade records ends as soon as one completes, so a record behind it waits for
// the next step. From volume 4, the first sound ends at the second step, after 94 ms, and the
// other only at the third, after 141 ms.
TEST_F(SoundLayerTest, AtMostOneFadeCompletesPerStep) {
  Open();
  layer->SetEffectVolume(4);
  ToneSound(kEffect, KIND_EFFECT_SOUND, 5000);
  ToneSound(kEffect2, KIND_EFFECT_SOUND, 5000);
  ASSERT_EQ(layer->PlaySound(Once(kEffect)), 1);
  ASSERT_EQ(layer->PlaySound(Once(kEffect2)), 1);
  layer->StopSound(kEffect, 0, 1);
  layer->StopSound(kEffect2, 0, 1);
  EXPECT_EQ(layer->FadeCount(), 2u);
  AdvanceMs(47);
  layer->UpdateFades();  // first record: 4 -> 2; the walk goes on to the second: 4 -> 2
  EXPECT_EQ(SampleVolume(kEffect), 2);
  EXPECT_EQ(SampleVolume(kEffect2), 2);
  AdvanceMs(47);
  layer->UpdateFades();  // the first completes and ends the step
  EXPECT_FALSE(layer->IsSoundPlaying(kEffect));
  EXPECT_TRUE(layer->IsSoundPlaying(kEffect2));
  AdvanceMs(47);
  layer->UpdateFades();  // the second completes one step later
  EXPECT_FALSE(layer->IsSoundPlaying(kEffect2));
}

TEST_F(SoundLayerTest, PlayingASoundThatPlaysOnlyStartsAFadeIn) {
  Open();
  ToneSound(kEffect, KIND_EFFECT_SOUND, 5000);
  ASSERT_EQ(layer->PlaySound(Once(kEffect)), 1);
  SampleHandle h = Entry(kEffect)->sample;
  EXPECT_EQ(layer->PlaySound(Once(kEffect)), 1);
  // A plain replay of a running sound succeeds without touching it; only fadeIn adds a record.
  EXPECT_EQ(layer->FadeCount(), 0u);
  // A fade-out turned round by a fade-in play.
  layer->StopSound(kEffect, 0, 1);
  AdvanceMs(47);
  layer->UpdateFades();
  EXPECT_EQ(SampleVolume(kEffect), 73);
  SoundPlayParams p = Once(kEffect);
  p.fadeIn = 1;
  EXPECT_EQ(layer->PlaySound(p), 1);
  // The same handle shows that the sample was turned round where it stood, not started again from
  // silence.
  EXPECT_EQ(Entry(kEffect)->sample, h);
  // Still one record: the fade-in takes the place of the fade-out, so the two cannot pull the
  // volume both ways.
  EXPECT_EQ(layer->FadeCount(), 1u);
  AdvanceMs(47);
  layer->UpdateFades();
  EXPECT_EQ(SampleVolume(kEffect), 75);
  EXPECT_EQ(layer->FadeCount(), 0u);
  // At full volume already: the fade-in ends on the next step.
  EXPECT_EQ(layer->PlaySound(p), 1);
  AdvanceMs(47);
  layer->UpdateFades();
  EXPECT_EQ(layer->FadeCount(), 0u);
  EXPECT_EQ(SampleVolume(kEffect), 75);
}

// Stopping the music group empties the whole fade list, effects included. A sound that was fading
// out must end then, for without its record nothing would finish the fade and it would play on at
// a reduced volume.
TEST_F(SoundLayerTest, MusicStopClearsTheFadeListAndEndsWhatWasFadingOut) {
  Open();
  ToneSound(kEffect, KIND_EFFECT_SOUND, 5000);
  ToneSound(kEffect2, KIND_EFFECT_SOUND, 5000);
  ToneSound(kMusic, KIND_MUSIC_SOUND, 5000);
  SoundPlayParams in = Once(kEffect);
  in.fadeIn = 1;
  ASSERT_EQ(layer->PlaySound(in), 1);
  ASSERT_EQ(layer->PlaySound(Once(kEffect2)), 1);
  ASSERT_EQ(layer->PlaySound(Once(kMusic)), 1);
  layer->StopSound(kEffect2, 0, 1);
  AdvanceMs(47);
  layer->UpdateFades();
  EXPECT_EQ(SampleVolume(kEffect), 2);
  EXPECT_EQ(layer->FadeCount(), 2u);

  layer->StopSound(0, SOUND_MASK_MUSIC, 0);
  EXPECT_EQ(layer->FadeCount(), 0u);
  EXPECT_FALSE(layer->IsSoundPlaying(kMusic));
  EXPECT_FALSE(layer->IsSoundPlaying(kEffect2));  // was fading out: ended
  EXPECT_TRUE(layer->IsSoundPlaying(kEffect));    // was fading in: stays where it was
  // Ten fade periods, and the volume stays at 2: with its record gone the fade-in is not taken up
  // again.
  AdvanceMs(470);
  layer->UpdateFades();
  EXPECT_EQ(SampleVolume(kEffect), 2);
}

// --- the dialogue voice -------------------------------------------------

TEST_F(SoundLayerTest, VoiceLineRunsForItsLengthAndBlocksANewLine) {
  Open();
  auto mp3 = fixtures::Mp3SilentFrames(40);  // about 1045 ms
  plat::MemoryFile file(mp3);
  EXPECT_EQ(layer->PlayVoice(&file, static_cast<uint32_t>(mp3.size()), 1), 1);
  EXPECT_EQ(layer->voiceLength, mp3.size());
  EXPECT_FALSE(layer->IsVoiceFinished());
  // The voice is played on handle 0. Forty frames of 1152 samples at 44100 Hz make about 1045 ms,
  // and the tolerance of 60 ms is a little over two frames.
  const int64_t lengthMs = layer->GetDriver()->GetMixer()->LengthMs(0);
  EXPECT_NEAR(static_cast<double>(lengthMs), 40 * 1152 * 1000.0 / 44100, 60);

  // A second line while one runs is accepted and not heard.
  plat::MemoryFile other(mp3);
  EXPECT_EQ(layer->PlayVoice(&other, static_cast<uint32_t>(mp3.size()), 1), 1);
  // The second file was not read from, so the running line's data was left as it was.
  EXPECT_EQ(other.Tell(), 0u);

  layer->PauseVoice(1);
  // Much longer than the line itself; time spent paused must not count towards its length.
  AdvanceMs(5000);
  EXPECT_FALSE(layer->IsVoiceFinished());
  layer->PauseVoice(0);
  AdvanceMs(lengthMs - 1);
  EXPECT_FALSE(layer->IsVoiceFinished());
  EXPECT_EQ(layer->IsVoiceSilent(), 1);  // silent frames
  AdvanceMs(2);
  EXPECT_TRUE(layer->IsVoiceFinished());
  // The length goes back to 0 with the end of the line, which makes room for a new one.
  EXPECT_EQ(layer->voiceLength, 0u);
  EXPECT_EQ(layer->IsVoiceSilent(), 1);  // no line

  // Stopped at once.
  file.Seek(0);
  ASSERT_EQ(layer->PlayVoice(&file, static_cast<uint32_t>(mp3.size()), 1), 1);
  EXPECT_EQ(layer->StopVoice(), 1);
  EXPECT_TRUE(layer->IsVoiceFinished());
}

// Three limits on what is read: the buffer's size, what the file delivers, and whether it decodes.
// At 417 bytes a frame, 1300 frames are 542100 bytes and exceed the 512000 of the buffer.
TEST_F(SoundLayerTest, VoiceReadsAtMostTheBufferAndOnlyWhatIsThere) {
  Open();
  // Longer than the buffer: its first 512000 bytes play.
  auto longMp3 = fixtures::Mp3SilentFrames(1300);
  plat::MemoryFile file(longMp3);
  ASSERT_EQ(layer->PlayVoice(&file, static_cast<uint32_t>(longMp3.size()), 1), 1);
  EXPECT_EQ(layer->voiceLength, CQelSound::kVoiceBufferSize);
  EXPECT_EQ(file.Tell(), CQelSound::kVoiceBufferSize);
  layer->StopVoice();
  // A short read keeps what was read.
  auto mp3 = fixtures::Mp3SilentFrames(20);
  plat::MemoryFile shortFile(mp3);
  // Delivers 12 frames, 5004 bytes, of the 20 frames asked for.
  plat::FaultFile faulty(shortFile, 417 * 12);
  ASSERT_EQ(layer->PlayVoice(&faulty, static_cast<uint32_t>(mp3.size()), 1), 1);
  EXPECT_EQ(layer->voiceLength, 417u * 12);
  layer->StopVoice();
  // Nothing read, or nothing that decodes: refused.
  plat::MemoryFile empty(std::vector<uint8_t>{});
  // Unlike the case without a device, an open layer reports a line it cannot start with 0.
  EXPECT_EQ(layer->PlayVoice(&empty, 1000, 1), 0);
  plat::MemoryFile junk(std::vector<uint8_t>(2000, 0x11));
  EXPECT_EQ(layer->PlayVoice(&junk, 2000, 1), 0);
  EXPECT_TRUE(layer->IsVoiceFinished());
  EXPECT_EQ(layer->PlayVoice(nullptr, 10, 1), 0);
}

// An answer of 0 means the line is sounding at this moment. With 300 ms of tone in front, the
// check at 200 ms falls into the tone and the one at 600 ms into the silence after it.
TEST_F(SoundLayerTest, VoiceLevelDrivesTheLipSync) {
  auto tone = fixtures::ToneMp3(300, 400, 22050);
  if (!tone) GTEST_SKIP() << "no MP3 encoder installed";
  Open();
  // The tone, then silence, as one line.
  auto silence = fixtures::Mp3SilentFrames(40);
  std::vector<uint8_t> line = *tone;
  line.insert(line.end(), silence.begin(), silence.end());
  plat::MemoryFile file(line);
  ASSERT_EQ(layer->PlayVoice(&file, static_cast<uint32_t>(line.size()), 1), 1);
  AdvanceMs(200);
  EXPECT_EQ(layer->IsVoiceSilent(), 0);
  AdvanceMs(400);
  EXPECT_EQ(layer->IsVoiceSilent(), 1);
  // The speech volume applies from the next line on.
  layer->SetSpeechVolume(20);
  // The running line keeps the default of 127 it started with.
  EXPECT_EQ(layer->GetDriver()->GetMixer()->Volume(0), 127);
  layer->StopVoice();
  file.Seek(0);
  ASSERT_EQ(layer->PlayVoice(&file, static_cast<uint32_t>(line.size()), 1), 1);
  EXPECT_EQ(layer->GetDriver()->GetMixer()->Volume(0), 20);
}

// --- the headless mix as a file ----------------------------------------

TEST_F(SoundLayerTest, HeadlessMixIsWrittenWithTheToneAtItsTime) {
  // The process id keeps runs at the same time from writing to one file. The path is set before
  // Open so that the output is recorded from its start.
  capturePath = (std::filesystem::temp_directory_path() / ("brokel-mix-" + std::to_string(::getpid()) + ".wav")).string();
  Open();
  ToneSound(kEffect, KIND_EFFECT_SOUND, 300, 1000);
  ToneSound(kSpeech, KIND_SPEECH_SOUND, 100, 500);
  // The timeline is 200 ms of silence, the effect until 500, silence until 700, the speech until
  // 800 and silence until 1000 ms.
  AdvanceMs(200);
  ASSERT_EQ(layer->PlaySound(Once(kEffect)), 1);
  AdvanceMs(500);
  ASSERT_EQ(layer->PlaySound(Once(kSpeech)), 1);
  AdvanceMs(300);
  // Closes the output before the file is read back.
  layer->Shutdown();

  std::vector<uint8_t> bytes;
  ASSERT_TRUE(plat::ReadWholeFile(capturePath, bytes));
  std::filesystem::remove(capturePath);
  plat::WavInfo info;
  ASSERT_TRUE(plat::ParseWav(bytes, &info));
  EXPECT_EQ(info.rate, static_cast<uint32_t>(kRate));
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.bits, 16);
  std::vector<int16_t> pcm(info.dataSize / 2);
  std::memcpy(pcm.data(), bytes.data() + info.dataOffset, info.dataSize);
  // Two channels make two values per frame, and 200 + 500 + 300 ms of advanced time give one
  // second of frames.
  EXPECT_EQ(static_cast<int64_t>(pcm.size() / 2), kRate);  // one second of mix

  // The search stops at 600 ms, in the gap between the tones, and the second one starts there, so
  // each finds just one tone.
  auto first = fixtures::SoundingFrames(pcm, 2, 500, 0, kRate * 6 / 10);
  ASSERT_TRUE(first.Found());
  EXPECT_NEAR(static_cast<double>(first.first), kRate * 0.2, 2);
  EXPECT_NEAR(static_cast<double>(first.last), kRate * 0.5, 2);
  EXPECT_NEAR(fixtures::PitchHz(pcm, 2, kRate, first.first, first.last), 1000.0, 3.0);
  // A peak of 12000 at the default effect volume of 75 out of 127 comes to about 7087.
  EXPECT_NEAR(fixtures::PeakOf(pcm, 2, 1, first.first, first.last), 12000.0 * 75 / 127, 60);  // effect volume

  auto second = fixtures::SoundingFrames(pcm, 2, 500, kRate * 6 / 10);
  ASSERT_TRUE(second.Found());
  EXPECT_NEAR(static_cast<double>(second.first), kRate * 0.7, 2);
  EXPECT_NEAR(static_cast<double>(second.last), kRate * 0.8, 2);
  EXPECT_NEAR(fixtures::PitchHz(pcm, 2, kRate, second.first, second.last), 500.0, 3.0);
}

}  // namespace

namespace {

// Goes through the IFrameSound interface to check that FadeStep performs the same step as
// UpdateFades: one period after the stop, the default music volume has gone from 53 to 51.
TEST_F(SoundLayerTest, TheFramesFadeStepReachesTheLayer) {
  Open();
  ToneSound(kMusic, KIND_MUSIC_SOUND, 5000);
  ASSERT_EQ(layer->PlaySound(Once(kMusic)), 1);
  layer->StopSound(kMusic, 0, 1);
  IFrameSound* frameSide = layer.get();
  AdvanceMs(47);
  frameSide->FadeStep();
  EXPECT_EQ(SampleVolume(kMusic), 51);
}

}  // namespace
