// Seeds for fuzz_game_events: hover and clicks on each kind of object, a
// selector choice on an item and on a sprite, a drag dropped on a sprite with
// the item taken before the hero faced it, and a drop after a reset.
#include "FuzzSeeds.h"

BROKEL_FUZZ_SEEDS(fuzz_game_events) {
  return {
      {0, 3, 1, 0, 10, 10, 0, 13, 2, 0, 20, 20, 0, 5, 0, 0, 50, 50, 0, 7, 3, 0, 60, 60},
      {0, 32, 4, 0, 0, 0, 0, 33, 2, 0, 0, 0, 0, 1, 0, 0, 0, 0},
      {0, 37, 4, 3, 0, 0, 0, 38, 0, 3, 0, 0, 6, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 38, 0, 2, 0, 0},
      {5, 5, 0, 0, 30, 20, 0, 37, 4, 0, 0, 0, 6, 0, 0, 0, 0, 0, 0, 38, 0, 5, 0, 0, 7, 0, 0, 0, 0, 0},
  };
}
