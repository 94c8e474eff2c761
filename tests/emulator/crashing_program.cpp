// Crashes on a worker thread, where no test framework catches the fault: the run it is part of
// must see a failure.
#include <thread>

int main() {
  std::thread([] {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
  }).join();
  return 0;
}
