#include <cstdio>

int main() {
  std::printf("Brokel2: nothing to show yet.\n");
  return 0;
}
