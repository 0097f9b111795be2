// Seeds for the data-file fuzz targets, made by the fixture writers.
#include "tests/fixtures/DataFiles.h"
#include "tests/fixtures/SoundFiles.h"
#include "tests/fuzz/seeds/FuzzSeeds.h"

using fixtures::Bytes;

// Small files built by the fixture writers give the fuzzer a structured start for each target.
// Every block defines a generator and registers it under the target's name during static
// initialisation, so the name in the macro must match the target's.
BROKEL_FUZZ_SEEDS(fuzz_bmp) {
  fixtures::Bmp8Spec s;
  s.width = 3;
  s.height = 2;
  // The second row uses 4, 5 and 6, past a palette of four entries (0 to 3). Three pixels also
  // leave a row that BMP pads to four bytes.
  s.rows = {{1, 2, 3}, {4, 5, 6}};
  s.paletteCount = 4;
  s.coloursUsed = 4;
  return {fixtures::Bmp8Pattern(5, 3), fixtures::Bmp8(s), fixtures::Bmp24Solid(3, 3, {1, 2, 3}),
          fixtures::BmpCore(2, 2, 8, {{1, 2, 3}, {4, 5, 6}}, {{0, 1}, {1, 0}})};
}

BROKEL_FUZZ_SEEDS(fuzz_lut) {
  return {fixtures::LutFromPalette({{255, 0, 255}, {255, 255, 0}})};
}

BROKEL_FUZZ_SEEDS(fuzz_hot) { return {fixtures::HotStrip(3, 4, 5), fixtures::Hot({{0, 0, 1, 1}}, 2)}; }

BROKEL_FUZZ_SEEDS(fuzz_wav) {
  // The second file is filled with 0x80 because 8-bit WAV samples are unsigned and that is their
  // silent level.
  return {fixtures::WavPcm(1, 22050, 16, 32), fixtures::WavPcm(2, 44100, 8, 16, 0x80)};
}

BROKEL_FUZZ_SEEDS(fuzz_mp3) {
  std::vector<Bytes> seeds = {fixtures::Mp3SilentFrames(2), fixtures::Mp3SilentFrames(38)};
  // Tones with sound in them reach the decoder's inner paths; they need the
  // encoder tool, without which the silent frames stay the only seeds.
  if (auto tone = fixtures::ToneMp3(440, 150)) seeds.push_back(*tone);
  if (auto tone = fixtures::ToneMp3(880, 100, 22050, 2)) seeds.push_back(*tone);
  return seeds;
}

BROKEL_FUZZ_SEEDS(fuzz_dlg) {
  return {fixtures::DlgContainer(0x0301, {4, 0, 0, 0, 1, 0, 0, 0}), fixtures::DlgContainer(0x0501, {0})};
}

BROKEL_FUZZ_SEEDS(fuzz_loc) { return {fixtures::Loc({{2, "Quit?"}, {6, "Save?"}, {10, "ten"}})}; }

BROKEL_FUZZ_SEEDS(fuzz_krf) {
  Bytes sheet = fixtures::Bmp8Pattern(4, 2);
  // The first entry puts a sheet, its frame table and its colour table under one id; the last
  // archive has no entries at all.
  return {fixtures::KrfArchive({{0x10201, {sheet, fixtures::HotStrip(2, 2, 2), fixtures::LutFromPalette({})}},
                                {0x800201, {fixtures::WavPcm(1, 8000, 8, 8)}},
                                {0x4000001, {fixtures::DlgContainer(0x0401, {1})}},
                                {0x20001, {fixtures::Bmp24Solid(2, 2, {})}}}),
          fixtures::KrfArchive({})};
}

BROKEL_FUZZ_SEEDS(fuzz_settings) {
  // The added lines are a comment and a word without a value, so parsing meets more than name and
  // value pairs.
  std::string text = fixtures::SettingsText({{"Shadows", "1"}, {"TextSpeed", "0x0A"}, {"Language", "English"}}) +
                     "# comment\nstray\n";
  return {Bytes(text.begin(), text.end())};
}
