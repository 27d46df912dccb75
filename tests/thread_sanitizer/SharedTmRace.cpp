// Two threads that convert times into one shared struct tm, with nothing to order them: a race that
// the thread sanitizer must report, also under the suppressions that the tests run with.

#include <time.h>

#include <thread>

namespace {

struct tm shared;

void convert() {
    for (time_t time = 0; time < 1000; ++time) gmtime_r(&time, &shared);
}

}  // namespace

int main() {
    std::thread first(convert);
    std::thread second(convert);
    first.join();
    second.join();
    return 0;
}
