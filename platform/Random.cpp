/*
 * Builds the one shared generator on first use, with seed 1.
 */
#include "platform/Random.h"

namespace plat {
Random15& SharedRandom() {
  static Random15 instance;
  return instance;
}
}  // namespace plat
