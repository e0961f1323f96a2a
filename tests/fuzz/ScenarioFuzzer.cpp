// libFuzzer target for vxhost's scenario reader: whatever the file holds (malformed JSON, wrong
// types, odd numbers, a replay file of JSON lines), reading it either succeeds or raises the one
// InputError, whose message is a single line naming the file. Anything else (a crash, another
// exception, a message spread over lines or without the file's name) stops the run.
//
// The input is the scenario file; a part after a line "====" is written as the replay file
// "states.jsonl" beside it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

#include "sim/files/JsonReader.h"
#include "sim/files/Scenario.h"
#include "tests/support/ScratchFolder.h"

namespace {

std::filesystem::path folder;

[[noreturn]] void Fail(const std::string& what, const std::string& detail) {
    std::fprintf(stderr, "scenario fuzzer: %s\n%s\n", what.c_str(), detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char name[] = "/tmp/velomark-scenario-fuzz-XXXXXX";
    if (!mkdtemp(name)) Fail("cannot make a scratch folder", name);
    folder = name;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const std::size_t cut = input.find("\n====\n");
    const auto scenario = folder / "scenario.json", replay = folder / "states.jsonl";
    TestHost::WriteBytes(scenario, input.substr(0, cut));
    std::error_code ignored;
    std::filesystem::remove(replay, ignored);
    if (cut != std::string_view::npos) TestHost::WriteBytes(replay, input.substr(cut + 6));

    try {
        VxHost::LoadScenario(scenario.string());
    } catch (const VxHost::InputError& e) {
        const std::string message = e.what();
        if (message.empty() || message.find('\n') != std::string::npos || message.find('\r') != std::string::npos)
            Fail("the message is not one line", message);
        // The scenario file, or a replay file beside it, or one the scenario names by another path.
        const std::string named = message.substr(0, message.find(':'));
        if (message.rfind(scenario.string(), 0) != 0 && message.rfind(folder.string(), 0) != 0 &&
            (named.empty() || input.find(named) == std::string_view::npos))
            Fail("the message does not begin with the file it is about", message);
    } catch (const std::exception& e) {
        Fail("an exception other than the input error", e.what());
    }
    return 0;
}
