#pragma once
// The language chooser's logic without a window: the folder of each
// language on the disc, and what a click on a flag or a label does.
#include <string>

#include "frontend/Action.h"
#include "frontend/FileProbe.h"

namespace frontend {

class ChooserModel {
 public:
  static constexpr int kLanguages = 5;  // 0 Swedish, 1 Danish, 2 Norwegian, 3 Finnish, 4 none
  enum Control { kFinnishFlag, kSwedishFlag, kFinnishLabel, kSwedishLabel, kControls };
  static constexpr const char* kProgram = "Play";

  // ownFolder: the chooser's own folder (the disc's root).
  explicit ChooserModel(std::string ownFolder, const FileProbe& probe = DiskProbe());

  // "SWEDISH", "DANISH", "NORWEGIAN", "FINNISH", then empty.
  static std::string FolderName(int index);
  // The language index a control stands for, -1 for the labels.
  static int LanguageOf(int control);
  static std::string LabelText(int control);

  // Starts the language's launcher: Play in its folder, in that folder.
  Action StartLanguage(int index) const;
  Action Click(int control) const;

 private:
  std::string own_;
  const FileProbe& probe_;
};

}  // namespace frontend
