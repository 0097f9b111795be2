// Seeds for fuzz_input_script: a script with every event kind, and a few
// broken lines.
#include <string>

#include "FuzzSeeds.h"

BROKEL_FUZZ_SEEDS(fuzz_input_script) {
  auto seed = [](const std::string& s) { return fuzzseeds::Seed(s.begin(), s.end()); };
  return {seed("# every kind\n0 moveto 400 300\n1 move -3 4\n2 down left\n3 up left\n4 down right\n5 up right\n"
               "6 key q shift\n6 key F6\n7 key enter ctrl alt\n8 char x\n9 deactivate\n9 minimize\n10 activate\n"
               "11 close\n"),
          seed("3 move 1\n"), seed("x close\n"), seed("1 key f13\n"), seed("99999999999999999 close\n")};
}
