// Seeds for fuzz_dialog_records: each entry of the sample K41 alone, and all
// three together.
#include "FuzzSeeds.h"
#include "tests/fixtures/K41Writer.h"

// Makes four seeds: each payload behind its index 0, 1 or 2, and one led by 3 that holds all
// three, each preceded by its length because they run on without a gap.
BROKEL_FUZZ_SEEDS(fuzz_dialog_records) {
  const fixtures::K41Content content = fixtures::SampleK41();
  const std::vector<uint8_t> payloads[3] = {fixtures::DlgNodesPayload(content.nodes),
                                            fixtures::DlgObjectStringsPayload(content.objects),
                                            fixtures::DlgResponsesPayload(content.responses)};
  std::vector<fuzzseeds::Seed> seeds;
  fuzzseeds::Seed all{3};
  for (uint8_t i = 0; i < 3; ++i) {
    fuzzseeds::Seed one{i};
    one.insert(one.end(), payloads[i].begin(), payloads[i].end());
    seeds.push_back(one);
    const uint32_t length = static_cast<uint32_t>(payloads[i].size());
    // The length goes low byte first: 300 becomes 0x2C, 0x01, 0, 0.
    for (int b = 0; b < 4; ++b) all.push_back(static_cast<uint8_t>(length >> (8 * b)));
    all.insert(all.end(), payloads[i].begin(), payloads[i].end());
  }
  seeds.push_back(all);
  return seeds;
}
