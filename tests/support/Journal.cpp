/*
 * Keeps a log of calls as text and can make chosen ones fail, by a throw or by a true result for
 * nil. Record is the way in: it applies the rules, logs the call and then tells the observer. One
 * mutex guards the rules, the calls and the observer.
 */
#include "tests/support/Journal.h"

#include <stdexcept>

namespace TestHost {

namespace {
std::string_view OpOf(std::string_view call) { return call.substr(0, call.find('(')); }
}  // namespace

bool Journal::Apply(const std::string& key, const std::string& call, bool& nil) {
    auto it = rules_.find(key);
    if (it == rules_.end()) return false;
    Rule& rule = it->second;
    // With nth 3, calls 1 and 2 pass, the third faults and later ones pass again; with 0 each call
    // faults.
    if (rule.nth > 0 && ++rule.seen != rule.nth) return true;  // handled: this call passes untouched
    if (rule.fault == Fault::Raise) {
        // Logged here because the throw skips the logging in Record.
        calls_.push_back(call);
        throw std::runtime_error(std::string(OpOf(call)) + " failed");
    }
    nil = true;
    return true;
}

bool Journal::Record(std::string_view op, std::string_view args) {
    std::unique_lock lock(mutex_);
    std::string call = std::string(op) + "(" + std::string(args) + ")";
    bool nil = false;
    // A rule for the whole call hides the one for its op, whose count then does not move.
    if (!Apply(call, call, nil)) Apply(std::string(op), call, nil);
    calls_.push_back(call);
    // Copied, then called after the unlock, so the observer can use the journal itself without
    // waiting on a lock its own thread holds.
    const auto observer = observer_;
    lock.unlock();
    if (observer) observer(call);
    return nil;
}

void Journal::SetObserver(std::function<void(const std::string& call)> observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

void Journal::SetFault(const std::string& key, Fault fault, int nth) {
    std::lock_guard lock(mutex_);
    rules_[key] = Rule{fault, nth};
}

void Journal::ClearFaults() {
    std::lock_guard lock(mutex_);
    rules_.clear();
}

std::vector<std::string> Journal::Calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<std::string> Journal::Of(std::string_view op) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& c : calls_)
        if (OpOf(c) == op) out.push_back(c);
    return out;
}

int Journal::Count(std::string_view op) const { return static_cast<int>(Of(op).size()); }

void Journal::Clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

}  // namespace TestHost
