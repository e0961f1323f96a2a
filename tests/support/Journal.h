// The call journal of the recording test host: every host call in order, and the faults to inject.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace TestHost {

enum class Fault {
    Nil,    // an operation that yields an object yields nil
    Raise,  // the operation raises std::runtime_error("<operation> failed")
};

class Journal {
public:
    // Records "op(args)" and applies a fault set for the whole call text or for op. Returns true when
    // the call is to yield nil; throws when it is to raise.
    bool Record(std::string_view op, std::string_view args = {});

    // Faults key on an operation name ("GetRoad") or on a whole call text ("GetName(road)"). With
    // nth > 0 only the nth matching call from now on faults, once; with nth 0 every call does.
    void SetFault(const std::string& key, Fault fault, int nth = 0);
    void ClearFaults();

    // Called after each recorded call that does not raise, on the calling thread and outside the
    // journal's lock, with the call text: lets a test look at the plug-in at the moment of a host call.
    void SetObserver(std::function<void(const std::string& call)> observer);

    std::vector<std::string> Calls() const;
    // Only the calls of one operation, e.g. Of("GetLightState").
    std::vector<std::string> Of(std::string_view op) const;
    int Count(std::string_view op) const;
    void Clear();

private:
    struct Rule {
        Fault fault;
        int nth;  // 0: always
        int seen = 0;
    };
    bool Apply(const std::string& key, const std::string& call, bool& nil);

    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::map<std::string, Rule> rules_;
    std::function<void(const std::string&)> observer_;
};

}  // namespace TestHost
