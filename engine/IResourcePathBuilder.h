#pragma once
#include <cstdint>
#include <string>

// Where an archive or data file lies: the frame answers from the install
// method, the local resource folder and the discs; tools and tests answer
// with fixed folders.
class IResourcePathBuilder {
 public:
  virtual ~IResourcePathBuilder() = default;
  // The path of baseName + extension for the discs in discMask (bit 0 disc 1,
  // bit 1 disc 2); empty when no place applies.
  virtual std::string BuildResourcePath(int32_t discMask, const std::string& baseName,
                                        const std::string& extension) const = 0;
};
