#include <cstdio>

int main() {
  std::printf("Start: nothing to show yet.\n");
  return 0;
}
