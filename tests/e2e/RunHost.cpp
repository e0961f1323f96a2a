#include "tests/e2e/RunHost.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#if defined(_WIN32)
#  include <process.h>

#  include "tests/support/WindowsProcess.h"
#else
#  include <fcntl.h>
#  include <sys/wait.h>
#  include <unistd.h>
#endif

namespace E2e {

namespace {

int ProcessId() {
#if defined(_WIN32)
    return _getpid();
#else
    return static_cast<int>(getpid());
#endif
}

}  // namespace

#if defined(_WIN32)

namespace {

std::wstring Wide(const std::string& utf8) { return std::filesystem::path(std::u8string(utf8.begin(), utf8.end())).wstring(); }

// One argument as the C runtime's command-line parser reads it back: quoted, with the backslashes
// before a quote (or before the closing quote) doubled.
std::wstring QuotedArgument(const std::wstring& argument) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

}  // namespace

// Started through CreateProcessW, so that every argument and the folder keep all their characters
// (the ANSI form of a command line holds only what the code page has).
HostRun RunVxhost(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                  const std::string& shellSetup) {
    HostRun run;
    if (!shellSetup.empty()) {
        run.output = "RunVxhost: a shell set-up is for POSIX shells";
        return run;
    }
    std::wstring command = QuotedArgument(Wide(VXHOST_PATH));
    for (const std::string& a : arguments) command += L" " + QuotedArgument(Wide(a));

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return run;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    // No console to type on, also when the tests run from one: a dialog must not wait for a person.
    HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);

    PROCESS_INFORMATION process{};
    const bool started = TestHost::StartProcess(command, folder.wstring(), nothing, writeEnd, process);
    CloseHandle(writeEnd);
    CloseHandle(nothing);
    if (started) {
        char buffer[4096];
        DWORD n = 0;
        while (ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) && n > 0) run.output.append(buffer, n);
        // Lines as a text-mode pipe gives them, so that tests compare one text on every platform.
        for (std::size_t at = 0; (at = run.output.find("\r\n", at)) != std::string::npos;) run.output.erase(at, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        if (GetExitCodeProcess(process.hProcess, &code)) run.exitCode = static_cast<int>(code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    } else {
        run.output = "RunVxhost: CreateProcessW failed with error " + std::to_string(GetLastError());
    }
    CloseHandle(readEnd);
    return run;
}

#else

namespace {
std::string Quote(const std::string& text) { return "\"" + text + "\""; }
}  // namespace

HostRun RunVxhost(const std::filesystem::path& folder, const std::vector<std::string>& arguments,
                  const std::string& shellSetup) {
    std::string command = "cd " + Quote(folder.string()) + " && " + shellSetup + Quote(VXHOST_PATH);
    for (const std::string& a : arguments) command += " " + Quote(a);
    // No terminal to type on, also when the tests run from one: a dialog must not wait for a person.
    command += " < /dev/null 2>&1";
    HostRun run;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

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
    TestHost::WriteBytes(file, text);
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

std::vector<std::string> ReadLines(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string FailedRecordReason(const std::string& output, const std::filesystem::path& logFolder,
                               const std::string& operation) {
    const std::string start = "vxhost: log report: the plug-in raised: " + operation + " \"" + (logFolder / "Log_").string();
    const std::string end = ".csv\": ";
    for (std::size_t at = 0; at < output.size();) {
        const std::string line = output.substr(at, output.find('\n', at) - at);
        const std::size_t reason = line.find(end);
        if (line.starts_with(start) && reason != std::string::npos) return line.substr(reason + end.size());
        at += line.size() + 1;
    }
    return "";
}

std::string SystemReason(int code) { return std::error_code(code, std::system_category()).message(); }

nlohmann::json SmallDrive() {
    return nlohmann::json::parse(R"({
      "name": "small drive", "duration": 1, "stepsPerSecond": 10,
      "roads": [{"name": "Main", "centreLine": [[0, 0], [1000, 0]], "carriagewayWidth": 7, "lanes": 2}],
      "instances": [{"id": 1, "driven": true, "model": "Sedan", "description": "driven car", "road": "Main",
                     "lane": 2, "speedProfile": [{"time": 0, "speed": 72}]}]
    })");
}

std::string WithReplay(const std::string& file) {
    nlohmann::json s = SmallDrive();
    s["instances"][0]["replay"] = file;
    return s.dump();
}

std::string LogEntryText(const std::string& data) {
    return R"({"name": ")" + TestHost::LogCommandEventNameUtf8 + R"(", "data": )" + data + "}";
}

nlohmann::json LogEntryEvent(double time, int profile, int outputOn) {
    return {{"time", time}, {"entries", {{{"name", TestHost::LogCommandEventNameUtf8}, {"data", {profile, outputOn}}}}}};
}

}  // namespace E2e
