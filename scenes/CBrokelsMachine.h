#pragma once
#include "scenes/CGameScene.h"

// The machine's close-up: a strength tester whose launcher knocks a weight
// up a pole. The player charges the gauge by holding the button and lets go
// in time; the parts brought from home make the weight fly higher, and the
// top completes the machine. At the story's first visit it shows itself.
class CBrokelsMachine : public CGameScene {
 public:
  int Start() override;
  int Enter() override;
  int OnEvent(const SceneMessage& message) override;
  int OnDialogLine(uint8_t choice, int32_t node, int32_t value) override;
  int OnRegister() override;

  // The machine's state between visits, back to its start (tests).
  static void ResetState();

 private:
  void FitParts(const SceneMessage& m);
  void FitLauncher(int part);
  void FitPart(int part);
  void RecomputePower();
  void PlaceGauge(int part);
  void HideSegments() const;
  void DemoStep();
  void GaugeStep();
  void FlightStep();
  void Launch();
  void FireMark(int mark);
};
