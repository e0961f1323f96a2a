// Starting another Windows program for a test, with standard handles of the test's choosing and a
// UTF-16 command line (CreateProcessW), so that every character of its arguments arrives.
#pragma once

#if defined(_WIN32)

#  define WIN32_LEAN_AND_MEAN
#  include <windows.h>

#  include <string>

namespace TestHost {

// Starts command in folder (empty: this process's folder), its standard input in and its output and
// error out; both handles must be inheritable. The caller closes the handles in process.
inline bool StartProcess(std::wstring command, const std::wstring& folder, HANDLE in, HANDLE out,
                         PROCESS_INFORMATION& process) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in;
    startup.hStdOutput = out;
    startup.hStdError = out;
    return CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                          folder.empty() ? nullptr : folder.c_str(), &startup, &process) != 0;
}

}  // namespace TestHost

#endif
