/*
 * Writes the first line of each kind and counts the rest until Summarise reports and forgets them.
 * A plain line is its own kind, so both ways in share one table: index_ leads from the escaped
 * kind to its place in kinds_, which keeps the order of arrival.
 */
#include "sim/text/RepeatedLines.h"

#include "sim/text/OneLine.h"

namespace VxHost {

void RepeatedLines::Write(std::string_view line) noexcept {
    try {
        const std::string shown = OneLine(line);
        Write(shown, [&] { return shown; });
    } catch (...) {
        // Nothing more can be said when memory runs out.
    }
}

void RepeatedLines::Write(std::string_view kind, const std::function<std::string()>& line) noexcept {
    try {
        std::string key = OneLine(kind);
        if (auto known = index_.find(key); known != index_.end()) {
            ++kinds_[known->second].second;
            return;
        }
        // Known kinds were handled above, so they are still counted when the table is full.
        if (kinds_.size() >= MaxKinds) {
            ++unwritten_;
            return;
        }
        *out_ << "vxhost: " << OneLine(line()) << std::endl;
        // The size before the append is the new entry's place.
        index_.emplace(key, kinds_.size());
        kinds_.emplace_back(std::move(key), 0);
    } catch (...) {
        // Nothing more can be said when the stream itself fails, or memory runs out.
    }
}

void RepeatedLines::Summarise() noexcept {
    try {
        for (const auto& [kind, repeats] : kinds_)
            if (repeats > 0) *out_ << "vxhost: " << kind << " ... and " << repeats << " more times" << std::endl;
        if (unwritten_ > 0)
            *out_ << "vxhost: and " << unwritten_ << " more lines not written: beyond " << MaxKinds
                  << " different ones, lines are only counted" << std::endl;
    } catch (...) {
    }
    // Outside the try, so counting starts afresh even after a failed write.
    kinds_.clear();
    index_.clear();
    unwritten_ = 0;
}

}  // namespace VxHost
