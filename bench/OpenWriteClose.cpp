// The least a file closed after every line costs, as a whole program: COUNT times one open for
// appending, one write of a line of LENGTH bytes and one close, through the system's own calls.
// The baseline of bench/heavy_traffic.sh.
//   open_write_close COUNT LENGTH FILE
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: open_write_close COUNT LENGTH FILE\n");
        return 2;
    }
    const long count = std::strtol(argv[1], nullptr, 10);
    const long length = std::strtol(argv[2], nullptr, 10);
    if (count < 0 || length < 1) return 2;
    const int created = ::open(argv[3], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (created < 0 || ::close(created) != 0) {
        std::perror(argv[3]);
        return 1;
    }
    const std::string line = std::string(static_cast<std::size_t>(length) - 1, 'x') + "\n";
    for (long i = 0; i < count; ++i) {
        const int fd = ::open(argv[3], O_WRONLY | O_APPEND | O_CLOEXEC);
        if (fd < 0 || ::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()) || ::close(fd) != 0) {
            std::fprintf(stderr, "open_write_close: failed at line %ld\n", i);
            return 1;
        }
    }
    return 0;
}
