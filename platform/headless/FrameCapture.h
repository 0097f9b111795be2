#pragma once
// Writes presented frames as PNG files: BROKEL_CAPTURE=DIR turns it on,
// BROKEL_CAPTURE_EVERY=N (default 1) keeps frames N, 2N, ...; a frame is
// named by its number among the presented pictures (the busy cursor's
// included), which may run ahead of the game's frame count. The folder is
// made when missing. The pixels are the 16-bit frame widened exactly, so
// two runs of one script give identical files.
#include <cstdint>
#include <string>

namespace plat {

// The file of frame n in dir.
std::string CaptureFileName(const std::string& dir, uint64_t frameNumber);
// Installs the frame sink that writes frames every, 2 * every, ... into dir.
void InstallFrameCapture(const std::string& dir, uint64_t every);
// Installs the frame sink from the environment; false when BROKEL_CAPTURE is
// not set (nothing changes) or its settings are bad (reported on stderr).
bool InstallFrameCaptureFromEnv();

}  // namespace plat
