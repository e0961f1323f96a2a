// The CSV file held open by another process that shares nothing (a spreadsheet showing it): the
// record for it raises the I/O exception with the sharing violation, and logging goes on with the
// next record once the other program lets go.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <ios>
#include <string>

#include "platform/PerformanceCounter.h"
#include "tests/export/PluginFixture.h"
#include "tests/support/WindowsProcess.h"

namespace {

using namespace ExportTests;

// hold_file.exe holding a file while the object lives.
class OtherProgramHolding {
public:
    explicit OtherProgramHolding(const std::filesystem::path& file) {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE inRead = nullptr, outWrite = nullptr;
        if (!CreatePipe(&inRead, &input_, &inherit, 0) || !CreatePipe(&output_, &outWrite, &inherit, 0)) return;
        SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
        const std::wstring command =
            L"\"" + std::filesystem::path(HOLD_FILE_PATH).wstring() + L"\" \"" + file.wstring() + L"\"";
        started_ = TestHost::StartProcess(command, L"", inRead, outWrite, process_);
        CloseHandle(inRead);
        CloseHandle(outWrite);
        // Its first line tells whether it holds the file.
        char c = 0;
        DWORD got = 0;
        while (started_ && ReadFile(output_, &c, 1, &got, nullptr) && got == 1 && c != '\n') said_ += c;
        if (!said_.empty() && said_.back() == '\r') said_.pop_back();
    }
    ~OtherProgramHolding() {
        CloseHandle(input_);  // its cue to let go
        if (started_) {
            WaitForSingleObject(process_.hProcess, 30000);
            CloseHandle(process_.hThread);
            CloseHandle(process_.hProcess);
        }
        CloseHandle(output_);
    }
    OtherProgramHolding(const OtherProgramHolding&) = delete;
    OtherProgramHolding& operator=(const OtherProgramHolding&) = delete;

    bool Holds() const { return said_ == "held"; }
    const std::string& Said() const { return said_; }

private:
    HANDLE input_ = nullptr, output_ = nullptr;
    PROCESS_INFORMATION process_{};
    bool started_ = false;
    std::string said_;
};

class HeldFile : public PluginFixture {
protected:
    HeldFile() {
        A::p_currentFileName(plugin()) = file.u16string();
        A::p_LogStartT(plugin()) = Platform::ReadPerformanceCounter();
    }
    std::size_t Lines() const {
        const std::string bytes = TestHost::FileBytes(file);
        return static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
    }

    std::filesystem::path file = DataFolder() / "Log_20210303140509_Main_0_ABC_.csv";
};

TEST_F(HeldFile, TheRecordForAHeldFileRaisesAndTheNextOneIsWrittenOnceItIsFree) {
    Log(host.drivenCar.get());
    ASSERT_EQ(Lines(), 2u);  // header and a record
    {
        OtherProgramHolding spreadsheet(file);
        ASSERT_TRUE(spreadsheet.Holds()) << spreadsheet.Said();
        try {
            Log(host.drivenCar.get());
            FAIL() << "a record was written into a file another program holds without sharing";
        } catch (const std::ios_base::failure& e) {
            EXPECT_EQ(e.code().category(), std::system_category());
            EXPECT_EQ(e.code().value(), ERROR_SHARING_VIOLATION) << e.what();
        }
    }
    EXPECT_EQ(Lines(), 2u) << "the refused record left nothing";
    Log(host.drivenCar.get());
    EXPECT_EQ(Lines(), 3u);
}

}  // namespace
