// A program with one planted fault per argument, run by CTest in sanitizer builds to show that the
// sanitizers catch each kind there: "leak" (LeakSanitizer), "float-cast" (a double beyond int's
// range converted to int), "overflow" (signed integer overflow).
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

int* volatile kept = nullptr;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 2;
    volatile int small = argc;
    if (std::strcmp(argv[1], "leak") == 0) {
        kept = new int[16];
        kept = nullptr;  // the only pointer to the array is gone
        return 0;
    }
    if (std::strcmp(argv[1], "float-cast") == 0) {
        volatile double huge = 1e300 * small;
        std::printf("%d\n", static_cast<int>(huge));
        return 0;
    }
    if (std::strcmp(argv[1], "overflow") == 0) {
        volatile int big = INT_MAX;
        std::printf("%d\n", big + small);
        return 0;
    }
    return 2;
}
