// vxhost's end-of-run work on a Log folder as a program of its own: the snapshot of the CSV files
// and the count of their lines, as the summary makes them for files the run created. Prints the
// files and their lines. For bench/heavy_traffic.sh, which shows this work apart.
//   summary_count FOLDER
#include <cstdio>

#include "sim/app/RunSummary.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: summary_count FOLDER\n");
        return 2;
    }
    for (const auto& file : VxHost::CsvSnapshot{}.ChangedIn(VxHost::CsvSnapshot::Take(argv[1])))
        std::printf("%lld %s\n", static_cast<long long>(file.lines), file.path.string().c_str());
    return 0;
}
