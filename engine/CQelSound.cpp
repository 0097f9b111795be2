/*
 * Plays registered sounds and one voice line through the mixer of a single audio output. A sound
 * is filed by kind in one of three tables; playing it finds its entry, takes a free mixer handle,
 * loads the decoded data and starts it. Handles that finish by themselves are noticed late, when
 * an entry is next looked up or a handle is needed, so code must reclaim before it trusts a stored
 * handle. Fades advance only while FadeStep is called regularly. Without an output most requests
 * report success and do nothing, so callers need no special case.
 */
#include "engine/CQelSound.h"

#include <algorithm>
#include <span>
#include <string>

#include "engine/CSound.h"
#include "platform/Clock.h"
#include "platform/File.h"
#include "platform/Random.h"
#include "platform/sound/AudioDevice.h"
#include "platform/sound/Mp3Decoder.h"
#include "platform/sound/WavDecoder.h"

namespace {
// Init refuses a request below this rate and never tries a lower one.
constexpr uint32_t kMinRate = 11025;
constexpr int kStateDone = static_cast<int>(plat::VoiceState::Done);
constexpr int kStatePlaying = static_cast<int>(plat::VoiceState::Playing);
constexpr int kStateStopped = static_cast<int>(plat::VoiceState::Stopped);
}  // namespace

CQelSound::CQelSound() : fadeTimer(new CTimer()) { Reset(); }

// Shutdown runs while the entries still exist, because it clears their handles. The entries are
// deleted afterwards, when there is no mixer left to call.
CQelSound::~CQelSound() {
  Shutdown();
  UnregisterAll();
  for (FadeRecord* f : fades) delete f;
  fades.clear();
  delete fadeTimer;
}

// Shutdown ends here, so the group volumes fall back to these defaults each time, also when Init
// closes an output that is already open. The entries, the fade list and the voice buffer are not
// touched; Shutdown must have dealt with them before.
void CQelSound::Reset() {
  driver = nullptr;
  rate = 0;
  bits = 0;
  channels = 0;
  sampleCount = 0;
  speechVolume = 127;
  musicVolume = 53;
  effectVolume = 75;
  window = nullptr;
  voiceSample = kNoSample;
  voiceLength = 0;
}

// Returns 1 with an open output and 0 with none. A second call closes the first output before it
// tries anything.
int32_t CQelSound::Init(void* wnd, uint32_t wantRate, uint16_t wantBits, uint16_t wantChannels) {
  if (driver) Shutdown();
  window = wnd;
  auto fail = [this] {
    CloseDriver();
    rate = 0;
    bits = 0;
    channels = 0;
    return 0;
  };
  if (wantRate < kMinRate) return fail();
  device_ = plat::CreateAudioDevice();
  if (!device_) return fail();

  // The retry order of the output: the first-choice path, the fallback path
  // at the same rate, then halved rates on the fallback path, then once more
  // from 22050 Hz at 8 bits.
  int preference = 0;
  uint32_t tryRate = wantRate;
  uint16_t tryBits = wantBits;
  // A request for 44100 Hz at 16 bits tries that rate on both paths, then 22050 and 11025 on the
  // fallback path. Halving again gives 5512, below the minimum, so it starts over with 22050 and
  // 11025 at 8 bits and then fails. A request that is already 8-bit has no second round.
  for (;;) {
    plat::AudioFormat format{static_cast<int>(tryRate), tryBits, wantChannels};
    if (device_->Open(format, preference)) {
      // An emulated first-choice output is given up for the fallback path. The test applies to
      // preference 0 alone, so the loop cannot come back to it.
      if (preference == 0 && device_->Description().find("Emulated") != std::string::npos) {
        device_->Close();
        preference = 1;
        continue;
      }
      break;
    }
    if (preference == 0) {
      preference = 1;
      continue;
    }
    tryRate /= 2;
    if (tryRate >= kMinRate) continue;
    if (tryBits != 8) {
      tryBits = 8;
      tryRate = 22050;
      continue;
    }
    return fail();
  }

  // A plain alias of device_, which owns the output. The other methods test it to learn whether
  // there is sound at all, so it is set only after a successful open.
  driver = device_.get();
  rate = tryRate;
  bits = tryBits;
  channels = wantChannels;
  plat::Mixer* mixer = driver->GetMixer();
  // Handle 0 belongs to the voice line, so the registered sounds share one handle fewer than this
  // count.
  sampleCount = std::min(kMaxSamples, mixer->VoiceCount());
  for (int i = 0; i < sampleCount; ++i) mixer->Init(i);
  delete[] voiceBuffer;
  voiceBuffer = new uint8_t[kVoiceBufferSize];
  voiceLength = 0;
  voiceSample = kNoSample;
  fadeTimer->Stop();
  fadeTimer->Start(kFadePeriodMs);
  return 1;
}

void CQelSound::CloseDriver() {
  if (device_) device_->Close();
  device_.reset();
  driver = nullptr;
}

// Everything that needs the mixer comes before CloseDriver. With no output open, only the fields
// are reset.
int32_t CQelSound::Shutdown() {
  if (driver) {
    StopVoice();
    delete[] voiceBuffer;
    voiceBuffer = nullptr;
    // The samples die with the output; the entries stay registered.
    for (auto* table : {&speechTable, &musicTable, &effectTable})
      for (auto& [id, entry] : *table) entry->sample = kNoSample;
    // A record left here would act on whatever sample its entry gets after the next Init.
    for (FadeRecord* f : fades) delete f;
    fades.clear();
    CloseDriver();
  }
  Reset();
  return 1;
}

// An empty handle and a missing output both count as done. A caller that must tell an empty entry
// from a finished one has to compare the handle with kNoSample itself.
int CQelSound::StateOf(SampleHandle handle) const {
  if (!driver || handle == kNoSample) return kStateDone;
  return static_cast<int>(driver->GetMixer()->State(handle));
}

std::map<uint32_t, SoundEntry*>* CQelSound::TableOfKind(uint32_t kind) {
  switch (kind) {
    case KIND_EFFECT_SOUND:
      return &effectTable;
    case KIND_SPEECH_SOUND:
      return &speechTable;
    case KIND_MUSIC_SOUND:
      return &musicTable;
    default:
      return nullptr;
  }
}

// Fails for a null object, a wrong category or an unknown kind. An id is searched in all three
// tables and an existing entry is reused, so one id never has two entries.
int32_t CQelSound::RegisterSound(CSound* sound, int32_t /*flags: unused by every caller*/) {
  if (!sound || sound->category != CATEGORY_SOUND) return 0;
  auto* table = TableOfKind(sound->kind);
  if (!table) return 0;
  int32_t volume = table == &effectTable ? effectVolume : table == &speechTable ? speechVolume : musicVolume;
  SoundEntry* entry = nullptr;
  for (auto* t : {&speechTable, &musicTable, &effectTable}) {
    auto it = t->find(sound->id);
    if (it != t->end()) {
      entry = it->second;
      break;
    }
  }
  if (!entry) {
    entry = new SoundEntry();
    (*table)[sound->id] = entry;
  }
  entry->sound = sound;
  entry->volume = volume;
  // The cached decoding is recognised by address and size alone. New data could match both by
  // chance, so registering always drops it.
  entry->decoded.reset();
  entry->decodedFrom = nullptr;
  entry->decodedSize = 0;
  return 1;
}

// The caller must take the entry out of its table straight away, since the table still holds the
// pointer.
void CQelSound::DeleteEntry(SoundEntry* entry) {
  // A registered sound is about to be released: its sample must not outlive
  // the entry, nor may a fade record point to it.
  EndSample(entry);
  RemoveFade(entry);
  delete entry;
}

// A nonzero all ignores the id and empties the three tables. Otherwise 0 means that the id was not
// registered.
int32_t CQelSound::UnregisterSound(uint32_t soundId, int32_t all) {
  if (all) {
    UnregisterAll();
    return 1;
  }
  for (auto* t : {&speechTable, &musicTable, &effectTable}) {
    auto it = t->find(soundId);
    if (it == t->end()) continue;
    DeleteEntry(it->second);
    t->erase(it);
    return 1;
  }
  return 0;
}

int32_t CQelSound::UnregisterSoundObject(const CSound* sound) {
  if (!sound) return 0;
  for (auto* t : {&speechTable, &musicTable, &effectTable}) {
    auto it = t->find(sound->id);
    // Another object may have been registered under the same id since; the entry then belongs to
    // that one and stays.
    if (it == t->end() || it->second->sound != sound) continue;
    DeleteEntry(it->second);
    t->erase(it);
    return 1;
  }
  return 0;
}

void CQelSound::UnregisterAll() {
  for (auto* t : {&speechTable, &musicTable, &effectTable}) {
    for (auto& [id, entry] : *t) DeleteEntry(entry);
    t->clear();
  }
}

// The lookup also reclaims, so the handle in the returned entry is either kNoSample or one that is
// still playing or paused.
SoundEntry* CQelSound::FindEntry(uint32_t soundId) {
  for (auto* t : {&speechTable, &musicTable, &effectTable}) {
    auto it = t->find(soundId);
    if (it == t->end()) continue;
    Reclaim(it->second);
    return it->second;
  }
  return nullptr;
}

// Drops a finished handle together with its fade record. FadeStep counts on the record leaving the
// list here.
void CQelSound::Reclaim(SoundEntry* entry) {
  if (entry->sample == kNoSample || StateOf(entry->sample) != kStateDone) return;
  entry->sample = kNoSample;
  RemoveFade(entry);
}

// Needs an open output: without one StateOf says done and the mixer would be called through a null
// driver. Each caller checks that first.
void CQelSound::ReclaimVoice() {
  if (voiceSample == kNoSample || StateOf(voiceSample) != kStateDone) return;
  driver->GetMixer()->End(voiceSample);
  voiceSample = kNoSample;
  voiceLength = 0;
}

void CQelSound::DetachHandle(SampleHandle handle) {
  // A finished handle may still sit in an entry that was not looked up since;
  // it must not go on addressing the next sound that gets the handle.
  for (auto* t : {&speechTable, &musicTable, &effectTable}) {
    for (auto& [id, entry] : *t) {
      if (entry->sample != handle) continue;
      entry->sample = kNoSample;
      RemoveFade(entry);
    }
  }
}

// The voice and the sounds never compete: handle 0 is for the voice, the rest for the sounds, so a
// full pool cannot silence speech. A paused sample still occupies its handle. Nothing is reserved
// here; the handle counts as free until the caller loads it.
SampleHandle CQelSound::GetFreeSample(bool forVoice) {
  if (!driver) return kNoSample;
  if (forVoice) return sampleCount > 0 && StateOf(0) == kStateDone ? 0 : kNoSample;
  for (SampleHandle h = 1; h < sampleCount; ++h) {
    if (StateOf(h) != kStateDone) continue;
    DetachHandle(h);
    return h;
  }
  return kNoSample;
}

// Also works with no output, where it just clears the handle and the fade.
void CQelSound::EndSample(SoundEntry* entry) {
  if (entry->sample != kNoSample && driver) driver->GetMixer()->End(entry->sample);
  entry->sample = kNoSample;
  // A stale record would otherwise fade the entry's next sample.
  RemoveFade(entry);
}

// Decodes to the mixer's format once and keeps the result while the data's address and size stay
// the same. Returns null for missing data, an unknown format or a failed decoding; a failure is
// not remembered, so the next play tries again. The output must be open.
std::shared_ptr<const plat::Pcm> CQelSound::Decoded(SoundEntry* entry) {
  CSound* sound = entry->sound;
  if (!sound || !sound->data || sound->size == 0) return nullptr;
  if (entry->decoded && entry->decodedFrom == sound->data && entry->decodedSize == sound->size) return entry->decoded;
  plat::Mixer* mixer = driver->GetMixer();
  std::span<const uint8_t> bytes(static_cast<const uint8_t*>(sound->data), sound->size);
  std::shared_ptr<const plat::Pcm> pcm;
  if (sound->GetFormat() == SOUND_FORMAT_WAV)
    pcm = plat::DecodeWav(bytes, mixer->Format());
  else if (sound->GetFormat() == SOUND_FORMAT_MP3)
    pcm = plat::DecodeMp3(bytes, mixer->Format());
  if (!pcm) return nullptr;
  entry->decoded = pcm;
  entry->decodedFrom = sound->data;
  entry->decodedSize = sound->size;
  return pcm;
}

// Returns 0 when the id is unknown, no handle is free or the data cannot be decoded or loaded.
// With no output it returns 1.
int32_t CQelSound::PlaySound(const SoundPlayParams& p) {
  if (!driver) return 1;
  SoundEntry* entry = FindEntry(p.soundId);
  if (!entry) return 0;
  int state = StateOf(entry->sample);
  if (entry->sample != kNoSample && state == kStatePlaying) {
    // A sound that is already playing is not restarted. If it was fading out, the fade turns round
    // and rises from the present volume.
    if (p.fadeIn) AddFade(entry, 1);
    return 1;
  }
  // A paused sample is played afresh: free its handle first, or it would stay
  // stopped for good and the pool would run dry.
  if (entry->sample != kNoSample) EndSample(entry);

  SampleHandle h = GetFreeSample(false);
  if (h == kNoSample) return 0;
  plat::Mixer* mixer = driver->GetMixer();
  entry->sample = h;
  mixer->Init(h);
  std::shared_ptr<const plat::Pcm> pcm = Decoded(entry);
  if (!pcm || !mixer->Load(h, pcm)) {
    // The handle was stored in the entry before loading, so a failure must clear it again, or the
    // entry would address a sample it does not own.
    mixer->Init(h);
    entry->sample = kNoSample;
    return 0;
  }

  // The mixer wants the loop in bytes while the parameters are in milliseconds. Going to the end
  // shows the length in bytes, and the times are scaled by it: with 2000 ms and 100000 bytes, a
  // start of 500 becomes 25000 and an end of 1500 becomes 75000.
  if (p.loopStart != 0 || p.loopEnd != -1) {
    const int64_t total = mixer->LengthMs(h);
    if (total > 0) {
      mixer->SetPositionMs(h, total);
      const int64_t length = mixer->PositionBytes(h);
      int64_t startByte = p.loopStart == 0
                              ? 0
                              : static_cast<int64_t>(static_cast<double>(length) * p.loopStart / static_cast<double>(total));
      startByte = std::clamp<int64_t>(startByte, 0, length);
      // Also takes the position back from the end, where the measurement left it.
      mixer->SetPositionBytes(h, startByte);
      int64_t endByte = -1;
      if (p.loopEnd != -1) {
        endByte = static_cast<int64_t>(static_cast<double>(length) * p.loopEnd / static_cast<double>(total));
        // An end at or past the last byte is passed as -1, the same as when no end was given.
        if (endByte >= length || endByte < 0) endByte = -1;
      }
      mixer->SetLoopBlock(h, startByte, endByte);
    }
  }
  mixer->SetLoopCount(h, p.loopCount);
  if (p.fadeIn) {
    // Starts silent; FadeStep raises it to the entry's volume.
    mixer->SetVolume(h, 0);
    AddFade(entry, 1);
  } else {
    mixer->SetVolume(h, entry->volume);
  }
  if (p.startFlag)
    mixer->Start(h);
  else
    mixer->Resume(h);
  return 1;
}

// Acts only on a change of state, so pausing twice or resuming a sound that is playing does
// nothing.
void CQelSound::PauseOne(SoundEntry* entry, int32_t pause) {
  Reclaim(entry);
  if (entry->sample == kNoSample) return;
  int state = StateOf(entry->sample);
  if (pause && state == kStatePlaying)
    driver->GetMixer()->Pause(entry->sample);
  else if (!pause && state == kStateStopped)
    driver->GetMixer()->Resume(entry->sample);
}

void CQelSound::PauseGroup(std::map<uint32_t, SoundEntry*>& table, int32_t pause) {
  for (auto& [id, entry] : table) PauseOne(entry, pause);
}

// SOUND_MASK_ONE is compared as a whole value and selects the single id. Other masks are tested
// bit by bit, so one call can cover several groups, and the id is then ignored.
int32_t CQelSound::PauseSound(uint32_t soundId, int32_t pause, uint32_t mask) {
  if (!driver) return 1;
  if (mask == SOUND_MASK_ONE) {
    if (SoundEntry* entry = FindEntry(soundId)) PauseOne(entry, pause);
    return 1;
  }
  if (mask & SOUND_MASK_SPEECH) PauseGroup(speechTable, pause);
  if (mask & SOUND_MASK_MUSIC) PauseGroup(musicTable, pause);
  if (mask & SOUND_MASK_EFFECTS) PauseGroup(effectTable, pause);
  if (mask & SOUND_MASK_VOICE) PauseVoice(pause);
  return 1;
}

void CQelSound::EndGroup(std::map<uint32_t, SoundEntry*>& table) {
  for (auto& [id, entry] : table) {
    Reclaim(entry);
    int state = StateOf(entry->sample);
    if (entry->sample != kNoSample && (state == kStatePlaying || state == kStateStopped)) EndSample(entry);
  }
}

// The fade applies to a single sound only; groups and the voice end at once. A paused sound can be
// stopped as well.
int32_t CQelSound::StopSound(uint32_t soundId, uint32_t mask, int32_t fadeOut) {
  if (!driver) return 1;
  if (mask == SOUND_MASK_ONE) {
    SoundEntry* entry = FindEntry(soundId);
    if (!entry || entry->sample == kNoSample) return 1;
    int state = StateOf(entry->sample);
    if (state != kStatePlaying && state != kStateStopped) return 1;
    if (fadeOut)
      AddFade(entry, 0);
    else
      EndSample(entry);
    return 1;
  }
  if (mask & SOUND_MASK_SPEECH) EndGroup(speechTable);
  if (mask & SOUND_MASK_MUSIC) {
    // The whole fade list goes. A sample that was fading out would otherwise
    // play on at a partial volume for ever, so those end now; fade-ins stay
    // where they are.
    std::vector<SoundEntry*> fadingOut;
    // The sounds to end are collected first, because EndSample calls RemoveFade, which erases from
    // the list being walked here.
    for (FadeRecord* f : fades) {
      if (f->direction == 0) fadingOut.push_back(f->entry);
      delete f;
    }
    fades.clear();
    for (SoundEntry* e : fadingOut) EndSample(e);
    EndGroup(musicTable);
  }
  if (mask & SOUND_MASK_EFFECTS) EndGroup(effectTable);
  if (mask & SOUND_MASK_VOICE) StopVoice();
  return 1;
}

// A sound that is fading out still counts as playing; a paused one does not.
bool CQelSound::IsSoundPlaying(uint32_t soundId) {
  if (!driver) return false;
  SoundEntry* entry = FindEntry(soundId);
  return entry && entry->sample != kNoSample && StateOf(entry->sample) == kStatePlaying;
}

bool CQelSound::IsSoundPaused(uint32_t soundId) {
  if (!driver) return false;
  SoundEntry* entry = FindEntry(soundId);
  return entry && entry->sample != kNoSample && StateOf(entry->sample) == kStateStopped;
}

int32_t CQelSound::ClampVolume(int32_t volume) { return std::clamp(volume, 0, 127); }

// Sets the sample's volume directly, even during a fade. A fade-in thus jumps to its goal and its
// record goes at the next step, while a fade-out continues downwards from the new volume.
void CQelSound::SetEntryVolume(SoundEntry* entry, int32_t volume) {
  entry->volume = volume;
  if (entry->sample != kNoSample && driver) driver->GetMixer()->SetVolume(entry->sample, volume);
}

void CQelSound::SetGroupVolume(std::map<uint32_t, SoundEntry*>& table, int32_t volume) {
  if (!driver) return;
  for (auto& [id, entry] : table) SetEntryVolume(entry, volume);
}

int32_t CQelSound::SetSpeechVolume(int32_t volume) {
  speechVolume = ClampVolume(volume);
  if (driver) ReclaimVoice();
  SetGroupVolume(speechTable, speechVolume);
  return 1;
}

int32_t CQelSound::SetMusicVolume(int32_t volume) {
  musicVolume = ClampVolume(volume);
  SetGroupVolume(musicTable, musicVolume);
  return 1;
}

int32_t CQelSound::SetEffectVolume(int32_t volume) {
  effectVolume = ClampVolume(volume);
  SetGroupVolume(effectTable, effectVolume);
  return 1;
}

// Returns 0 when handle 0 is busy, there is no file, nothing could be read or the decoding fails.
// A paused line counts as running and also keeps a new one out.
int32_t CQelSound::PlayVoice(plat::IFile* file, uint32_t byteCount, int32_t loopCount) {
  if (!driver) return 1;
  ReclaimVoice();
  if (voiceSample != kNoSample) return 1;  // a line is still running; the new one is not heard
  SampleHandle h = GetFreeSample(true);
  if (h == kNoSample || !file || !voiceBuffer) return 0;
  // Never more than the buffer holds; a longer line plays its first part.
  const uint32_t want = std::min(byteCount, kVoiceBufferSize);
  const uint64_t got = file->Read(voiceBuffer, want);
  voiceLength = static_cast<uint32_t>(got);
  if (voiceLength == 0) return 0;
  plat::Mixer* mixer = driver->GetMixer();
  mixer->Init(h);
  auto pcm = plat::DecodeMp3(std::span<const uint8_t>(voiceBuffer, voiceLength), mixer->Format());
  if (!pcm || !mixer->Load(h, pcm)) {
    mixer->Init(h);
    voiceSample = kNoSample;
    voiceLength = 0;
    return 0;
  }
  // Stored only once loading has worked, so a line that failed is never taken for one still
  // running.
  voiceSample = h;
  mixer->SetVolume(h, speechVolume);
  mixer->SetLoopCount(h, loopCount);
  mixer->Start(h);
  return 1;
}

int32_t CQelSound::StopVoice() {
  if (!driver) return 1;
  if (voiceSample != kNoSample) driver->GetMixer()->End(voiceSample);
  voiceSample = kNoSample;
  voiceLength = 0;
  return 1;
}

void CQelSound::PauseVoice(int32_t pause) {
  if (!driver) return;
  ReclaimVoice();
  if (voiceSample == kNoSample) return;
  int state = StateOf(voiceSample);
  if (pause && state == kStatePlaying)
    driver->GetMixer()->Pause(voiceSample);
  else if (!pause && state == kStateStopped)
    driver->GetMixer()->Resume(voiceSample);
}

// True without an output, so a scene that waits for the line does not wait for ever. A paused line
// is not finished.
bool CQelSound::IsVoiceFinished() {
  if (!driver) return true;
  ReclaimVoice();
  return voiceSample == kNoSample;
}

// Tells whether the line is quiet at this moment, judged by its recent peak; no line at all is
// silent too.
int32_t CQelSound::IsVoiceSilent() {
  if (driver) {
    ReclaimVoice();
    if (voiceSample == kNoSample) return 1;
    return driver->GetMixer()->Peak(voiceSample, kPeakWindowMs) < kSilentPeak ? 1 : 0;
  }
  // No output: a random answer that changes at most once a second, drawn from
  // a private generator so the scenes' sequence is not disturbed.
  plat::Random15 gen(static_cast<uint32_t>(plat::WallSeconds()));
  const int r1 = gen.Next();
  const int r2 = gen.Next();
  const double scaled = static_cast<double>(r2) * 5.0 / 32767.0;
  // The result is 1 when n reaches 4, which takes a scaled value of 2.5 or more if r1 is not 0. An
  // r2 of 16384 gives just over 2.5 and n = 4; 16383 gives just under and n = 3.
  const int n = static_cast<int>(r1 == 0 ? scaled - 0.5 : scaled + 0.5) + 1;
  return n > 3 ? 1 : 0;
}

// Keeps one record per entry: a second request only changes the direction. RemoveFade stops at the
// first match because of this.
void CQelSound::AddFade(SoundEntry* entry, int32_t direction) {
  for (FadeRecord* f : fades) {
    if (f->entry == entry) {
      f->direction = direction;
      return;
    }
  }
  fades.push_back(new FadeRecord{entry, direction});
}

// Frees the record and erases its place, so a loop over the list must not continue after calling
// this.
void CQelSound::RemoveFade(SoundEntry* entry) {
  for (auto it = fades.begin(); it != fades.end(); ++it) {
    if ((*it)->entry != entry) continue;
    delete *it;
    fades.erase(it);
    return;
  }
}

// Moves each fade by 2 at most once per period. A fade-in to 75 needs 38 steps: 37 reach 74 and
// the last is capped at 75. Paused samples are stepped as well.
void CQelSound::FadeStep() {
  if (fades.empty() || !driver) return;
  if (!fadeTimer->IsExpired()) return;
  plat::Mixer* mixer = driver->GetMixer();
  // Samples that ended by themselves leave the list first.
  for (size_t i = 0; i < fades.size();) {
    // Reclaim erases the record at i and the next one moves into its place, so i advances only
    // when nothing was removed.
    SoundEntry* e = fades[i]->entry;
    if (e->sample != kNoSample && StateOf(e->sample) == kStateDone)
      Reclaim(e);
    else
      ++i;
  }
  for (FadeRecord* f : fades) {
    SoundEntry* entry = f->entry;
    if (entry->sample == kNoSample) continue;
    const SampleHandle h = entry->sample;
    int volume = mixer->Volume(h);
    if (f->direction == 1) {
      volume = std::min(volume + 2, entry->volume);
      mixer->SetVolume(h, volume);
      if (volume >= entry->volume) {
        // The record f is gone and the loop's iterators are no longer valid, so the loop has to
        // end. Records behind it wait for the next step.
        RemoveFade(entry);
        break;
      }
    } else {
      if (volume >= 1) {
        volume = std::max(volume - 2, 0);
        mixer->SetVolume(h, volume);
      }
      // Tested after the lowering, so a sample ends in the same step that brings it to 0.
      // EndSample removes the record, which again forces the loop to stop.
      if (volume < 1) {
        EndSample(entry);
        break;
      }
    }
  }
  // Started again only after a step, so late calls delay a fade and do not make it jump.
  fadeTimer->Start(kFadePeriodMs);
}
