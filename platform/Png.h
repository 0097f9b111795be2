#pragma once
// A small PNG writer for screen captures: 8-bit RGB, no filtering, deflated
// with zlib. Same pixels give the same bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// rgb: width * height * 3 bytes, top row first. Empty on bad sizes.
std::vector<uint8_t> EncodePng(const uint8_t* rgb, int32_t width, int32_t height);
// Writes through a temporary file renamed over the target.
bool WritePngFile(const std::string& path, const uint8_t* rgb, int32_t width, int32_t height);

// Reads back what EncodePng writes (8-bit RGB, filter 0, any deflate
// blocks); for tests and tools. False for anything else.
bool DecodePng(const std::vector<uint8_t>& png, int32_t* width, int32_t* height, std::vector<uint8_t>* rgb);

}  // namespace plat
