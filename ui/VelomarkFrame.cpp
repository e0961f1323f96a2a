/*
 * Shows a scenario event's log command in a drop-down list and writes the user's pick back into
 * that event. A text layout supplies the controls, and the item index links the two directions:
 * ShowState turns an entry's data into an index, and the change handler turns an index into a
 * status record. Both work on the event given to SetEvent and leave entries alone while there is
 * none.
 */
#include "ui/VelomarkFrame.h"

#include <array>

#include "widgets/Layout.h"

namespace VelomarkFrame {

namespace {

constexpr char FrameVelomarkLayout[] = R"(
object FrameVelomark: TFrameVelomark
  Left = 0
  Top = 0
  Width = 413
  Height = 73
  object GroupBoxSelectACommand: TGroupBox
    Left = 4
    Top = 3
    Width = 406
    Height = 64
    Caption = ' Select a command '
    object LabelCommand: TLabel
      Left = 12
      Top = 30
      Width = 57
      Height = 13
      Caption = 'Command : '
    end
    object ComboBoxSelectCommand: TComboBox
      Left = 81
      Top = 27
      Width = 192
      Height = 21
      Style = csDropDownList
      OnChange = ComboBoxSelectCommandChange
      Items.Strings = (
        ''
        'Set Profile'
        'Start Logs'
        'Stop Logs')
    end
  end
end
)";

// These values are positions in the layout's Items.Strings and also index ItemStatus, so the three
// must keep the same order.
enum : int { ItemNone = 0, ItemSetProfile = 1, ItemStartLogs = 2, ItemStopLogs = 3 };

// The status each command item writes, by item index.
constexpr std::array<TLogStatus, 4> ItemStatus{{{false, false}, {true, false}, {false, true}, {false, false}}};

}  // namespace

TFrameVelomark::TFrameVelomark(Widgets::TComponent* AOwner, TLogStatus& logStatus)
    : TFrame(AOwner), logStatus_(logStatus) {
    // The handler is matched by its text name, which must equal the layout's OnChange value.
    Widgets::LoadLayout(*this, FrameVelomarkLayout,
                        {{"ComboBoxSelectCommandChange",
                          Widgets::MakeNotifyEvent<&TFrameVelomark::ComboBoxSelectCommandChange>(this)}});
    Widgets::BindComponent(*this, GroupBoxSelectACommand, u"GroupBoxSelectACommand");
    Widgets::BindComponent(*this, LabelCommand, u"LabelCommand");
    Widgets::BindComponent(*this, ComboBoxSelectCommand, u"ComboBoxSelectCommand");
    p_event = nullptr;
    p_index = -1;
}

std::string_view TFrameVelomark::ClassName() const { return "TFrameVelomark"; }

void TFrameVelomark::ShowState() {
    // Set from code, so the change handler does not run and remove the entry about to be read.
    ComboBoxSelectCommand->SetItemIndex(ItemNone);
    if (!p_event) return;
    const std::int32_t count = p_event->GetPluginEventCount();
    if (count <= 0) return;
    for (std::int32_t i = 0; i < count; ++i) {
        const Vx::PluginEventType entry = p_event->GetPluginEvent(i);
        if (entry.Name != LogCommandEventName) continue;
        const std::optional<TLogStatus> status = LogStatusOf(entry.Data, entry.Size);
        // A malformed entry is skipped, so a valid one at a lower index still decides.
        if (!status) continue;
        // Profile is tested first, so (1,1), which no item writes, shows as Set Profile; (0,1)
        // gives index 2.
        ComboBoxSelectCommand->SetItemIndex(status->Profile ? ItemSetProfile
                                            : status->OutputOn ? ItemStartLogs
                                                               : ItemStopLogs);
    }
}

void TFrameVelomark::ComboBoxSelectCommandChange(Widgets::TObject*) {
    if (!p_event) return;
    // An index of -1 matches neither branch and leaves the event unchanged.
    const int item = ComboBoxSelectCommand->ItemIndex();
    if (item == ItemNone) {
        p_event->RemovePluginEvent(LogCommandEventName);
    } else if (item >= ItemSetProfile && item <= ItemStopLogs) {
        // Removed before adding, so that the pick replaces the former entry instead of joining it.
        p_event->RemovePluginEvent(LogCommandEventName);
        logStatus_ = ItemStatus[static_cast<std::size_t>(item)];
        p_event->AddPluginEvent(LogCommandEventName, &logStatus_, sizeof logStatus_);
    }
}

}  // namespace VelomarkFrame
