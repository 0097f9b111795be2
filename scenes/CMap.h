#pragma once
#include "scenes/CGameScene.h"

// The world map: eight places to go to, each lit under the pointer, with a
// marker on every place not visited yet. Entered at story stage 1 it says
// the line that may send the player back to look at it again.
class CMap : public CGameScene {
 public:
  static constexpr StateVarId kStoryStage = 0xD0000005;
  static constexpr StateVarId kWallBuilt = 0x10A01;
  static constexpr MusicId kMusic = 0xC0002;
  static constexpr MusicId kUnusedMusic = 0xC0001;
  static constexpr DataId kUnusedMusicData = 0x2000001;
  static constexpr ObjectId kLoops[2] = {0xD0101, 0xD0102};
  static constexpr DataId kLoopData[2] = {0x800101, 0x800102};
  static constexpr int32_t kIntroLine = 581;
  static constexpr int32_t kLookAgainNode = 690;
  static constexpr int32_t kOffWeGoNode = 706;

  int Start() override;
  int Enter() override;
  int OnEvent(const SceneMessage& message) override;
  int OnDialogLine(uint8_t choice, int32_t node, int32_t value) override;
  int OnFrame(const SceneMessage& message) override;
  int OnRegister() override;

  // The map's state between visits, back to its start (tests).
  static void ResetState();

 private:
  void BuildWall();
};
