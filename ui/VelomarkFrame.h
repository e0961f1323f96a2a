// The event editor's "Log" page and the records shared with the plug-in object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "VxInterfaces.h"
#include "widgets/Forms.h"
#include "widgets/StdControls.h"

namespace VelomarkFrame {

// The name of the plug-in's entry in a scenario event, compared exactly.
inline constexpr char16_t LogCommandEventName[] = u"OstrelLogPlugin.Velomark";

// Data of the plug-in's scenario-event entry: (1,0) set profile, (0,1) start logs, (0,0) stop logs.
struct TLogStatus {
    bool Profile;
    bool OutputOn;
};
static_assert(sizeof(TLogStatus) == 2);
static_assert(offsetof(TLogStatus, Profile) == 0 && offsetof(TLogStatus, OutputOn) == 1);
using PLogStatus = TLogStatus*;

// The status an entry's data holds, any non-zero byte being True; none when the data is absent or
// shorter than two bytes (such an entry is malformed). Reads no byte beyond size.
[[nodiscard]] inline std::optional<TLogStatus> LogStatusOf(const void* data, std::int32_t size) noexcept {
    if (!data || size < 2) return std::nullopt;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    return TLogStatus{bytes[0] != 0, bytes[1] != 0};
}

struct TVelomarkDriverInfo {
    std::uint16_t Index = 0;  // never written: every file name carries driver index 0
    std::u16string session;   // the demo session identifier from the session dialog
};

// The "Log" page's content: one drop-down list that attaches a log command to the scenario event
// being edited, or none. It keeps no state of its own: ShowState reads the choice back from the
// event, and each pick writes it into the event at once, through the status record it is handed
// (the caller's, which outlives the page).
class TFrameVelomark : public Widgets::TFrame {
public:
    TFrameVelomark(Widgets::TComponent* AOwner, TLogStatus& logStatus);

    std::string_view ClassName() const override;

    Widgets::TGroupBox* GroupBoxSelectACommand = nullptr;
    Widgets::TLabel* LabelCommand = nullptr;
    Widgets::TComboBox* ComboBoxSelectCommand = nullptr;

    const Vx::VxPtr<Vx::IVxEvent>& event() const noexcept { return p_event; }
    void SetEvent(Vx::IVxEvent* value) { p_event = Vx::VxPtr<Vx::IVxEvent>(value); }
    std::int32_t index() const noexcept { return p_index; }
    void SetIndex(std::int32_t value) noexcept { p_index = value; }

    // Selects the item of the command the event holds; the highest-indexed entry of ours decides.
    void ShowState();
    void ComboBoxSelectCommandChange(Widgets::TObject* Sender);

private:
    Vx::VxPtr<Vx::IVxEvent> p_event;
    std::int32_t p_index = -1;
    TLogStatus& logStatus_;
};

}  // namespace VelomarkFrame
