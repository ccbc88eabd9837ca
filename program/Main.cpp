// The program's entry point. Until the application object exists it only reports that it started.
#include <cstdio>

int main() {
  std::puts("kivo: the engine is not assembled yet; run the tests to exercise what exists.");
  return 0;
}
