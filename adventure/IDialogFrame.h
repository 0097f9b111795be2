#pragma once
#include <string>

class IResourcePathBuilder;

// What the dialogue engine needs of the frame: where archive K41 lies, and
// the Language setting it keeps a copy of.
class IDialogFrame {
 public:
  virtual ~IDialogFrame() = default;
  virtual const IResourcePathBuilder* GetResourcePaths() const = 0;
  virtual std::string GetLanguage() const = 0;
};
