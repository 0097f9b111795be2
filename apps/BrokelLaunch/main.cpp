#include <cstdio>

int main() {
  std::printf("BrokelLaunch: nothing to show yet.\n");
  return 0;
}
