/*
 * Maps a click on a flag to a start action: control to language index, index to folder, folder to
 * program path.
 */
#include "frontend/ChooserModel.h"

namespace frontend {

namespace {
// The empty last entry makes JoinNoCase return the chooser's own folder.
const char* const kFolders[ChooserModel::kLanguages] = {"SWEDISH", "DANISH", "NORWEGIAN", "FINNISH", ""};
}

// The probe is kept by reference and must outlive the model.
ChooserModel::ChooserModel(std::string ownFolder, const FileProbe& probe) : own_(std::move(ownFolder)), probe_(probe) {}

std::string ChooserModel::FolderName(int index) {
  return index >= 0 && index < kLanguages ? kFolders[index] : "";
}

int ChooserModel::LanguageOf(int control) {
  switch (control) {
    case kFinnishFlag:
      return 3;
    case kSwedishFlag:
      return 0;
    default:
      return -1;
  }
}

std::string ChooserModel::LabelText(int control) {
  switch (control) {
    case kFinnishLabel:
      return "Suomi";
    case kSwedishLabel:
      return "Svenska";
    default:
      return {};
  }
}

Action ChooserModel::StartLanguage(int index) const {
  if (index < 0 || index >= kLanguages) return {};
  Action a;
  a.kind = Action::kStart;
  // With own folder "/disc", index 3 and an entry spelt "finnish", the program becomes
  // "/disc/finnish/Play".
  const std::string folder = JoinNoCase(own_, FolderName(index), probe_);
  a.start.program = JoinNoCase(folder, kProgram, probe_);
  a.start.argv = {a.start.program};
  a.start.workingFolder = folder;
  // The chooser's boxes name the whole path.
  a.name = a.start.program;
  return a;
}

Action ChooserModel::Click(int control) const {
  const int language = LanguageOf(control);
  // Labels map to -1 and so yield an action of kind kNone.
  return language < 0 ? Action{} : StartLanguage(language);
}

}  // namespace frontend
