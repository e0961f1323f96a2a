// The name of the plug-in's entry in a scenario event, as the plug-in declares it
// (VelomarkFrame::LogCommandEventName), also in the UTF-8 that drive files, the journal and the
// host's messages write it in.
#pragma once

#include <cstddef>
#include <iterator>
#include <string>

#include "ui/VelomarkFrame.h"

namespace TestHost {

using VelomarkFrame::LogCommandEventName;

// The name is ASCII, so its UTF-8 form holds the same characters.
static_assert([] {
    for (const char16_t c : LogCommandEventName)
        if (c >= 0x80) return false;
    return true;
}());
inline const std::string LogCommandEventNameUtf8(std::begin(LogCommandEventName), std::end(LogCommandEventName) - 1);

// Names a slip away from the plug-in's, none of which is its: exact comparison tells each from it.
struct LogCommandEventNameSlips {
    std::u16string lowercase;
    std::u16string spaceAfter, spaceBefore, spaceAfterTheDot;
    std::u16string oneShort;  // without its last character
    std::u16string otherAfterTheDot;  // another entry of the same maker
};

inline const LogCommandEventNameSlips& Slips() {
    static const LogCommandEventNameSlips slips = [] {
        const std::u16string ours = LogCommandEventName;
        const std::size_t afterDot = ours.find(u'.') + 1;
        LogCommandEventNameSlips s;
        for (const char16_t c : ours) s.lowercase += c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
        s.spaceAfter = ours + u" ";
        s.spaceBefore = u" " + ours;
        s.spaceAfterTheDot = ours.substr(0, afterDot) + u" " + ours.substr(afterDot);
        s.oneShort = ours.substr(0, ours.size() - 1);
        s.otherAfterTheDot = ours.substr(0, afterDot) + u"Other";
        return s;
    }();
    return slips;
}

}  // namespace TestHost
