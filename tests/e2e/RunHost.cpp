#include "RunHost.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#if defined(_WIN32)
#  include <process.h>
#  define popen _popen
#  define pclose _pclose
#else
#  include <fcntl.h>
#  include <sys/wait.h>
#  include <unistd.h>
#endif

namespace E2e {

namespace {

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

int ProcessId() {
#if defined(_WIN32)
    return _getpid();
#else
    return static_cast<int>(getpid());
#endif
}

}  // namespace

HostRun RunVxhost(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                  const std::string& shellSetup) {
#if defined(_WIN32)
    std::string command = "cd /d " + Quote(folder.string()) + " && " + shellSetup + Quote(VXHOST_PATH);
#else
    std::string command = "cd " + Quote(folder.string()) + " && " + shellSetup + Quote(VXHOST_PATH);
#endif
    for (const std::string& a : arguments) command += " " + Quote(a);
    // No terminal to type on, also when the tests run from one: a dialog must not wait for a person.
#if defined(_WIN32)
    command += " < NUL 2>&1";
#else
    command += " < /dev/null 2>&1";
#endif
    HostRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
    int status = pclose(pipe);
#if defined(_WIN32)
    run.exitCode = status;
#else
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    return run;
}

#if !defined(_WIN32)
int StartVxhost(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                const std::filesystem::path& outputFile) {
    std::string program = VXHOST_PATH;
    std::vector<std::string> words = arguments;
    std::vector<char*> argv{program.data()};
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // The child: only calls that are safe after a fork, then vxhost in its place.
    const int out = open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    if (out < 0 || in < 0 || chdir(folder.c_str()) != 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0)
        _exit(127);
    execv(program.c_str(), argv.data());
    _exit(127);
}
#endif

// The process number keeps the folders of test programs that run at the same time apart.
TempFolder::TempFolder() : ScratchFolder("vxhost-e2e-" + std::to_string(ProcessId())) {}

std::filesystem::path TempFolder::Write(const std::string& name, const std::string& text) const {
    const auto file = Path() / name;
    std::ofstream(file, std::ios::binary) << text;
    return file;
}

std::vector<std::filesystem::path> CsvFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->path().extension() == ".csv") files.push_back(it->path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string ReadBytes(const std::filesystem::path& file) { return TestHost::FileBytes(file); }

std::vector<std::string> ReadLines(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> SplitColumns(const std::string& line) {
    std::vector<std::string> columns;
    std::string::size_type start = 0;
    while (true) {
        auto comma = line.find(',', start);
        columns.push_back(line.substr(start, comma - start));
        if (comma == std::string::npos) return columns;
        start = comma + 1;
    }
}

nlohmann::json SmallDrive() {
    return nlohmann::json::parse(R"({
      "name": "small drive", "duration": 1, "stepsPerSecond": 10,
      "roads": [{"name": "Main", "centreLine": [[0, 0], [1000, 0]], "carriagewayWidth": 7, "lanes": 2}],
      "instances": [{"id": 1, "driven": true, "model": "Sedan", "description": "driven car", "road": "Main",
                     "lane": 2, "speedProfile": [{"time": 0, "speed": 72}]}]
    })");
}

nlohmann::json LogEntryEvent(double time, int profile, int outputOn) {
    return {{"time", time}, {"entries", {{{"name", "OstrelLogPlugin.Velomark"}, {"data", {profile, outputOn}}}}}};
}

}  // namespace E2e
