#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "engine/CTimer.h"
#include "engine/IFrameSound.h"

class CSound;
namespace plat {
class AudioDevice;
class IFile;
struct Pcm;
}  // namespace plat

// Which sounds a pause or stop addresses; 0 means the one sound whose id is
// given. Bits combine.
enum SoundCategoryMask : uint32_t {
  SOUND_MASK_ONE = 0,
  SOUND_MASK_SPEECH = 1,
  SOUND_MASK_MUSIC = 2,
  SOUND_MASK_EFFECTS = 4,
  SOUND_MASK_VOICE = 8,
};

struct SoundPlayParams {
  uint32_t soundId = 0;
  int32_t loopStart = 0;   // milliseconds; 0 = from the beginning
  int32_t loopEnd = -1;    // milliseconds; -1 = to the end
  int32_t startFlag = 1;   // 1 starts the sample from its position, 0 resumes it
  int32_t loopCount = 1;   // 0 endless, n passes
  int32_t fadeIn = 0;      // 1 starts at volume 0 and fades in
};

// A sample handle: an index into the output's voices, kNoSample for none.
using SampleHandle = int32_t;
constexpr SampleHandle kNoSample = -1;

struct SoundEntry {
  CSound* sound = nullptr;  // borrowed from its resource
  SampleHandle sample = kNoSample;
  int32_t volume = 0;
  // The sound decoded for the open output, made at its first play and kept
  // while the entry points to the same data.
  std::shared_ptr<const plat::Pcm> decoded;
  const void* decodedFrom = nullptr;
  uint32_t decodedSize = 0;
};

struct FadeRecord {
  SoundEntry* entry = nullptr;
  int32_t direction = 0;  // 1 fade in, 0 fade out
};

// The game's only access to the sound output: registered sounds in three
// groups with one volume each, played from memory on a pool of sample
// handles with loop blocks and fades, and the dialogue voice on handle 0 with
// a level meter for the lip-sync. Without an output every call is a no-op
// with its neutral answer and the game runs silent.
class CQelSound : public IFrameSound {
 public:
  static constexpr int kMaxSamples = 14;
  static constexpr uint32_t kVoiceBufferSize = 512000;
  static constexpr uint32_t kFadePeriodMs = 46;

  CQelSound();
  ~CQelSound() override;
  CQelSound(const CQelSound&) = delete;
  CQelSound& operator=(const CQelSound&) = delete;

  int32_t Init(void* window, uint32_t rate, uint16_t bits, uint16_t channels);
  int32_t Shutdown();
  void Reset();
  bool IsAvailable() const { return driver != nullptr; }
  // The open output, for the film player's sound; null without one.
  plat::AudioDevice* GetDriver() const { return driver; }

  int32_t RegisterSound(CSound* sound, int32_t flags);
  int32_t UnregisterSound(uint32_t soundId, int32_t all);
  // Lets go of the sound when its entry holds that very object (its group
  // is about to free it); another sound of the same id stays.
  int32_t UnregisterSoundObject(const CSound* sound);
  void UnregisterAll();
  int32_t PlaySound(const SoundPlayParams& params);
  int32_t PauseSound(uint32_t soundId, int32_t pause, uint32_t mask);
  int32_t StopSound(uint32_t soundId, uint32_t mask, int32_t fadeOut);
  bool IsSoundPlaying(uint32_t soundId);
  bool IsSoundPaused(uint32_t soundId);

  static int32_t ClampVolume(int32_t volume);
  int32_t SetSpeechVolume(int32_t volume);
  int32_t SetMusicVolume(int32_t volume);
  int32_t SetEffectVolume(int32_t volume);
  int32_t GetSpeechVolume() const { return speechVolume; }
  int32_t GetMusicVolume() const { return musicVolume; }
  int32_t GetEffectVolume() const { return effectVolume; }

  int32_t PlayVoice(plat::IFile* file, uint32_t byteCount, int32_t loopCount);
  int32_t StopVoice();
  void PauseVoice(int32_t pause);
  bool IsVoiceFinished();
  int32_t IsVoiceSilent();

  void UpdateFades() { FadeStep(); }
  void FadeStep() override;

  // Number of registered sounds in all groups.
  size_t EntryCount() const { return speechTable.size() + musicTable.size() + effectTable.size(); }
  size_t FadeCount() const { return fades.size(); }

  // Fields as the layer's data model has them.
  plat::AudioDevice* driver = nullptr;
  uint32_t rate = 0;
  uint16_t bits = 0;
  uint16_t channels = 0;
  int32_t sampleCount = 0;
  std::map<uint32_t, SoundEntry*> speechTable;
  std::map<uint32_t, SoundEntry*> musicTable;
  std::map<uint32_t, SoundEntry*> effectTable;
  int32_t speechVolume = 0;
  int32_t musicVolume = 0;
  int32_t effectVolume = 0;
  void* window = nullptr;
  std::vector<FadeRecord*> fades;
  CTimer* fadeTimer = nullptr;
  SampleHandle voiceSample = kNoSample;
  uint8_t* voiceBuffer = nullptr;
  uint32_t voiceLength = 0;

 private:
  static constexpr int kPeakWindowMs = 23;
  // A voice counts as silent below 1/64 of full scale.
  static constexpr int kSilentPeak = 512;

  std::map<uint32_t, SoundEntry*>* TableOfKind(uint32_t kind);
  SoundEntry* FindEntry(uint32_t soundId);
  void Reclaim(SoundEntry* entry);
  void ReclaimVoice();
  SampleHandle GetFreeSample(bool forVoice);
  void DetachHandle(SampleHandle handle);
  void EndSample(SoundEntry* entry);
  void DeleteEntry(SoundEntry* entry);
  void AddFade(SoundEntry* entry, int32_t direction);
  void RemoveFade(SoundEntry* entry);
  void SetEntryVolume(SoundEntry* entry, int32_t volume);
  void SetGroupVolume(std::map<uint32_t, SoundEntry*>& table, int32_t volume);
  void EndGroup(std::map<uint32_t, SoundEntry*>& table);
  void PauseGroup(std::map<uint32_t, SoundEntry*>& table, int32_t pause);
  void PauseOne(SoundEntry* entry, int32_t pause);
  std::shared_ptr<const plat::Pcm> Decoded(SoundEntry* entry);
  int StateOf(SampleHandle handle) const;
  void CloseDriver();

  std::unique_ptr<plat::AudioDevice> device_;
};
