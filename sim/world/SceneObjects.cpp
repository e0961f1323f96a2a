/*
 * Keeps a scenario event's plug-in entries as an ordered list. Entries from the scenario file go
 * in through the same call a plug-in uses, so both meet the same size checks and both are copied.
 * Reading goes by position and removal by name, so a removal can shift the positions of later
 * entries.
 */
#include "sim/world/SceneObjects.h"

#include <stdexcept>

#include "platform/Utf.h"

namespace VxHost {

Vx::PluginEventType SimEvent::GetPluginEvent(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size())
        throw std::out_of_range("scenario event has no plug-in entry " + std::to_string(index));
    const Entry& e = entries_[static_cast<std::size_t>(index)];
    // An entry without bytes is given as a null pointer with size 0, a pair that AddPluginEvent
    // accepts back.
    return Vx::PluginEventType{e.name, e.data.empty() ? nullptr : e.data.data(), static_cast<std::int32_t>(e.data.size())};
}

void SimEvent::AddPluginEvent(const std::u16string& name, const void* data, std::int32_t size) {
    if (size < 0) throw std::invalid_argument("plug-in entry with a negative size");
    if (size > 0 && !data) throw std::invalid_argument("plug-in entry without data");
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // With size 0 and null data the range is empty, so the entry is kept with no bytes.
    entries_.push_back(Entry{name, std::vector<std::uint8_t>(bytes, bytes + size)});
}

void SimEvent::RemovePluginEvent(const std::u16string& name) {
    std::erase_if(entries_, [&](const Entry& e) { return e.name == name; });
}

Vx::VxPtr<SimEvent> MakeSimEvent(const ScenarioEventDef& def) {
    auto event = Vx::VxMake<SimEvent>(Platform::FromUtf8(def.name));
    for (const PluginEntryDef& e : def.entries)
        event->AddPluginEvent(Platform::FromUtf8(e.name), e.data.data(), static_cast<std::int32_t>(e.data.size()));
    return event;
}

}  // namespace VxHost
