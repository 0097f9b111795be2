/*
 * Builds sound objects from a small archive written to disk and checks that each one wraps the
 * sound its archive entry holds. Setup loads the archive into a resource manager after registering
 * the builders, and the tests then fetch objects by data id and object id. One test goes on to
 * play a built effect through the sound layer under the virtual clock.
 */
#include "engine/SoundObjectBuilders.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <unistd.h>

#include "engine/CMusic.h"
#include "engine/CResourceManager.h"
#include "engine/CSoundFX.h"
#include "engine/CSpeech.h"
#include "tests/engine/SoundLayerFixture.h"
#include "tests/fixtures/DataFiles.h"
#include "tests/fixtures/FolderPaths.h"

namespace {

class SoundBuilders : public SoundLayerTest {
 protected:
  void SetUp() override {
    SoundLayerTest::SetUp();
    // The process id keeps test processes running side by side out of each other's folder.
    dir = std::filesystem::temp_directory_path() / ("brokel-soundobj-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    paths = std::make_unique<fixtures::FolderPaths>(dir.string());
    mgr.Init();
    mgr.SetFrameLink(paths.get());
    RegisterSoundObjectBuilders();
    auto tone = fixtures::Wav(kRate, 16, 1, fixtures::Tone(kRate, 1, 800, 100));
    // Three entries hold sounds; 0x10304 holds a bitmap, so a sound builder can be shown to refuse
    // it.
    ASSERT_TRUE(fixtures::WriteFile((dir / "K03.KRF").string(),
                                    fixtures::KrfArchive({{0x800301, {tone}},
                                                          {0x1000302, {fixtures::Mp3SilentFrames(12)}},
                                                          {0x2000003, {tone}},
                                                          {0x10304, {fixtures::Bmp8Pattern(4, 4)}}})));
    ASSERT_EQ(mgr.LoadArchive("K03", 3), 1);
  }
  void TearDown() override {
    layer.reset();  // entries borrow the manager's sounds
    mgr.Shutdown();
    std::filesystem::remove_all(dir);
    // The base teardown resets the layer again, which does nothing on an empty pointer, and then
    // unhooks the device factory and the clock.
    SoundLayerTest::TearDown();
  }
  std::filesystem::path dir;
  std::unique_ptr<fixtures::FolderPaths> paths;
  CResourceManager mgr;
};

TEST_F(SoundBuilders, EachClassCodeBuildsItsObjectOnTheEntrysSound) {
  struct Case {
    DataId data;
    ObjectId object;
    uint32_t kind;
  };
  // Data id and object id agree in their low 16 bits: 0x800301 and 0xD0301 share 0x0301, while the
  // upper part of the object id selects the class.
  for (Case c : {Case{0x800301, 0xD0301, KIND_SOUND_FX}, Case{0x1000302, 0xB0302, KIND_SPEECH},
                 Case{0x2000003, 0xC0003, KIND_MUSIC}}) {
    SCOPED_TRACE(testing::Message() << std::hex << c.object);
    CObject* built = mgr.FetchObject(c.data, c.object);
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->kind, c.kind);
    EXPECT_EQ(built->id, c.object);
    auto* sound = dynamic_cast<CSoundBase*>(built);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->GetSample(), CResourceManager::SoundOf(*mgr.FindResource(c.data)));
    EXPECT_NE(sound->GetSample(), nullptr);
    EXPECT_EQ(mgr.FetchObject(c.data, c.object), built);  // cached
  }
  EXPECT_EQ(mgr.FetchObject(0x10304, 0xD0304), nullptr);  // a bitmap is no sound
  EXPECT_EQ(mgr.FetchObject(0x800399, 0xD0399), nullptr);  // nothing loaded
}

TEST_F(SoundBuilders, ABuiltObjectPlaysItsArchiveSound) {
  Open();
  auto* fx = dynamic_cast<CSoundFX*>(mgr.FetchObject(0x800301, 0xD0301));
  ASSERT_NE(fx, nullptr);
  // This sound comes from the archive and not from the fixture's Sound helper, so it has to be
  // registered by hand before it can play.
  ASSERT_EQ(layer->RegisterSound(fx->GetSample(), 0), 1);
  fx->SetRequest(SOUND_REQUEST_PLAY);
  fx->Update(layer.get());
  EXPECT_TRUE(layer->IsSoundPlaying(0x800301));
  // The archived tone lasts 100 ms, so this step takes the clock exactly to its end; completion is
  // checked after two more updates.
  AdvanceMs(100);
  fx->Update(layer.get());
  fx->Update(layer.get());
  EXPECT_TRUE(fx->IsDone());
  layer->UnregisterSound(0x800301, 0);
}

}  // namespace
