// The event editor's "Log" page: EventEditorShow, EventEditorClose, ShowState and the user's picks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "tests/support/LogCommandEventName.h"
#include "tests/ui/UiFixture.h"
#include "widgets/PageControls.h"

namespace {

using namespace UiTest;
using VelomarkFrame::LogCommandEventName;
using VelomarkFrame::TFrameVelomark;
using testing::ElementsAre;
using Bytes = std::vector<std::uint8_t>;

// The host's event editor: a form with the page control of actions, which shows one page already.
struct EventEditor {
    // The form owns both the page control and the sheet, so they go when the editor goes. The name
    // is a parameter because the plug-in refuses a page control of another name, which one test
    // relies on.
    explicit EventEditor(const char16_t* pageControlName = u"ActionsPageControl") {
        pages = new Widgets::TPageControl(&form);
        pages->SetName(pageControlName);
        pages->SetParent(&form);
        actions = new Widgets::TTabSheet(&form);
        actions->SetCaption(u"Actions");
        actions->SetPageControl(pages);
        pages->SetActivePage(actions);
    }
    Widgets::TForm form{nullptr};
    Widgets::TPageControl* pages;
    Widgets::TTabSheet* actions;
};

// Plays the host's editor by firing its events at the plug-in: Show passes the page control, Close
// passes the form. The tests then look at the frame and sheet the plug-in keeps, at the event's
// entries and at the journal of host calls.
class LogPage : public PluginWithUser {
protected:
    // The editor closes before the plug-in goes: its destruction leaves a shown page alone.
    void TearDown() override {
        // Tests that have already closed the page, or never showed one, come through here too; a
        // further close changes nothing.
        Close();
        PluginWithUser::TearDown();
    }
    void Show(Vx::IVxEvent* event, EventEditor& on) { host.Fire<Vx::VxEvent::EventEditorShow>(event, on.pages); }
    void Show(Vx::IVxEvent* event) { Show(event, editor); }
    void Close() { host.Fire<Vx::VxEvent::EventEditorClose>(&editor.form); }
    TFrameVelomark* Frame() { return A::p_FrameVelomark(plugin()); }
    Widgets::TTabSheet* Sheet() { return A::p_TabSheetVelomark(plugin()); }
    // The selected item's index: 0 is the empty item, 1 "Set Profile", 2 "Start Logs" and 3 "Stop
    // Logs".
    int Selected() { return Frame()->ComboBoxSelectCommand->ItemIndex(); }
    // The entries of the event named ours, as their bytes.
    static std::vector<Bytes> OursOf(const TestHost::TestEvent& event) {
        std::vector<Bytes> ours;
        for (std::size_t i = 0; i < event.entries.size(); ++i)
            if (event.entries[i].name == LogCommandEventName) ours.push_back(event.Bytes(i));
        return ours;
    }

    // Members of the test, so they outlast TearDown, which still fires a close with this editor's
    // form.
    EventEditor editor;
    Vx::VxPtr<TestHost::TestEvent> edited = host.MakeEvent();
};

TEST_F(LogPage, ShowAddsALogPageHoldingTheFrameAndLeavesTheActivePage) {
    Show(edited.get());
    ASSERT_NE(Sheet(), nullptr);
    ASSERT_NE(Frame(), nullptr);
    // Without an owner the sheet is not freed along with the editor's form; it stays until the
    // plug-in's close handler frees it.
    EXPECT_EQ(Sheet()->Owner(), nullptr);
    EXPECT_EQ(Sheet()->PageControl(), editor.pages);
    EXPECT_EQ(Sheet()->Caption(), u"Log");
    EXPECT_EQ(editor.pages->PageCount(), 2);
    EXPECT_EQ(editor.pages->ActivePage(), editor.actions);

    TFrameVelomark& frame = *Frame();
    EXPECT_EQ(frame.Owner(), Sheet());
    EXPECT_EQ(frame.Parent(), Sheet());
    EXPECT_EQ(frame.Name(), u"FrameVelomark");
    EXPECT_EQ((std::array{frame.Left(), frame.Top(), frame.Width(), frame.Height()}), (std::array{0, 0, 413, 73}));
    EXPECT_EQ(frame.event().get(), edited.get());
    // The event has no entries yet, so there is no index to hold.
    EXPECT_EQ(frame.index(), -1);

    // The rows stand in the order of the frame's components, since ExpectPlaced compares by index;
    // the combo box in row 2 is therefore also Components(2) below.
    const Placed table[] = {
        {u"GroupBoxSelectACommand", "TGroupBox", u"FrameVelomark", {4, 3, 406, 64}, u" Select a command "},
        {u"LabelCommand", "TLabel", u"GroupBoxSelectACommand", {12, 30, 57, 13}, u"Command : "},
        {u"ComboBoxSelectCommand", "TComboBox", u"GroupBoxSelectACommand", {81, 27, 192, 21}, u""},
    };
    ASSERT_NO_FATAL_FAILURE(ExpectPlaced(frame, table));
    EXPECT_EQ(frame.ComboBoxSelectCommand, frame.Components(2));
    EXPECT_EQ(frame.ComboBoxSelectCommand->Style(), Widgets::csDropDownList);
    EXPECT_THAT(frame.ComboBoxSelectCommand->Items(), ElementsAre(u"", u"Set Profile", u"Start Logs", u"Stop Logs"));
    EXPECT_EQ(Selected(), 0);
}

struct Entry {
    const char16_t* name;
    std::optional<Bytes> data;  // nullopt: an entry without data
};
// The entries are added in the order given, so their position in the list is their index in the
// event; item is the selection expected after showing it.
struct ShownCase {
    const char* what;
    std::vector<Entry> entries;
    int item;
};

class LogPageShowsTheEntry : public LogPage, public testing::WithParamInterface<ShownCase> {};

TEST_P(LogPageShowsTheEntry, SelectsTheItemOfTheHighestIndexedWellFormedEntryWithoutWritingTheEvent) {
    for (const Entry& e : GetParam().entries) {
        // An entry without data goes in as a null pointer with length 0.
        const Bytes* data = e.data ? &*e.data : nullptr;
        edited->AddEntry(e.name, data ? data->data() : nullptr, data ? static_cast<std::int32_t>(data->size()) : 0);
    }
    Show(edited.get());
    EXPECT_EQ(Selected(), GetParam().item);
    // Every entry is fetched once, whatever its name, and showing the page neither removes nor
    // adds one.
    EXPECT_EQ(host.journal->Count("GetPluginEvent"), static_cast<int>(GetParam().entries.size()));
    EXPECT_EQ(host.journal->Count("RemovePluginEvent"), 0);
    EXPECT_EQ(host.journal->Count("AddPluginEvent"), 0);
}

const char16_t* const Ours = LogCommandEventName;
// The first byte is the profile flag and the second the output flag. A non-zero first byte selects
// item 1 whatever the second holds; otherwise the second chooses item 2 or 3. Entries with fewer
// than two bytes are skipped, not taken as an answer: with {0,1} at index 0 and {1} at index 1,
// the short one is passed over and index 0 gives item 2.
INSTANTIATE_TEST_SUITE_P(
    LogPage, LogPageShowsTheEntry,
    testing::Values(
        ShownCase{"NoEntries", {}, 0},
        ShownCase{"OtherNamesOnly",
                  {{u"Other.Plugin", Bytes{1, 0}},
                   {TestHost::Slips().lowercase.c_str(), Bytes{1, 0}},
                   {TestHost::Slips().spaceAfter.c_str(), Bytes{0, 1}}},
                  0},
        ShownCase{"SetProfile", {{Ours, Bytes{1, 0}}}, 1},
        ShownCase{"ProfileWinsOverOutputOn", {{Ours, Bytes{1, 1}}}, 1},
        ShownCase{"StartLogs", {{Ours, Bytes{0, 1}}}, 2},
        ShownCase{"StopLogs", {{Ours, Bytes{0, 0}}}, 3},
        ShownCase{"AnyNonZeroByteIsTrue", {{Ours, Bytes{0, 7}}}, 2},
        ShownCase{"LongerDataReadsTwoBytes", {{Ours, Bytes{0, 0, 1}}}, 3},
        ShownCase{"TheHigherIndexDecides", {{Ours, Bytes{0, 1}}, {u"Other", Bytes{1, 0}}, {Ours, Bytes{0, 0}}}, 3},
        ShownCase{"TheHigherIndexDecidesAgain", {{Ours, Bytes{0, 0}}, {Ours, Bytes{1, 0}}}, 1},
        ShownCase{"OneByteEntryIsPassedOver", {{Ours, Bytes{1}}}, 0},
        ShownCase{"OneByteEntryAfterAGoodOne", {{Ours, Bytes{0, 1}}, {Ours, Bytes{1}}}, 2},
        ShownCase{"EntryWithoutDataIsPassedOver", {{Ours, std::nullopt}}, 0},
        ShownCase{"EmptyDataIsPassedOver", {{Ours, Bytes{}}, {Ours, std::nullopt}}, 0}),
    [](const auto& p) { return p.param.what; });

TEST_F(LogPage, EachPickReplacesTheEntryAtOnce) {
    edited->AddEntry(u"Other.Plugin", Bytes{9, 9}.data(), 2);
    Show(edited.get());
    // Drops the calls made while showing, so that the list compared below holds the picks' calls
    // alone.
    host.journal->Clear();
    const std::pair<int, Bytes> picks[] = {{1, {1, 0}}, {2, {0, 1}}, {3, {0, 0}}};
    for (const auto& [item, bytes] : picks) {
        SCOPED_TRACE(item);
        Frame()->ComboBoxSelectCommand->Pick(item);
        // A single element: the entry of the previous pick must be gone, not merely followed by a
        // newer one.
        EXPECT_THAT(OursOf(*edited), ElementsAre(bytes));
        const auto& s = plugin().logStatus;
        EXPECT_EQ((Bytes{s.Profile, s.OutputOn}), bytes);
    }
    const std::string& ours = TestHost::LogCommandEventNameUtf8;
    // The removal comes before the addition on each pick, even the first, when the event has no
    // entry of ours to remove. It goes by name, which is why the other plug-in's entry stays.
    EXPECT_EQ(host.journal->Calls(),
              (std::vector<std::string>{"RemovePluginEvent(" + ours + ")", "AddPluginEvent(" + ours + ",2,[1 0])",
                                        "RemovePluginEvent(" + ours + ")", "AddPluginEvent(" + ours + ",2,[0 1])",
                                        "RemovePluginEvent(" + ours + ")", "AddPluginEvent(" + ours + ",2,[0 0])"}));
    EXPECT_EQ(edited->entries.front().name, u"Other.Plugin");
}

TEST_F(LogPage, PickingStartLogsTwiceLeavesOneStartEntry) {
    Show(edited.get());
    // As the user does it: through the editor's window, on the page that is not in front.
    user.Pick(u"ComboBoxSelectCommand", u"Start Logs").Pick(u"ComboBoxSelectCommand", u"Start Logs").CloseBox();
    // The steps above are only queued; they run while the form is shown, and the close box at
    // their end lets ShowModal return.
    editor.form.ShowModal();
    // The second pick of the same item writes again, but its removal keeps the event at one entry.
    EXPECT_EQ(host.journal->Count("AddPluginEvent"), 2);
    EXPECT_THAT(OursOf(*edited), ElementsAre(Bytes{0, 1}));
    // Picking through the window brought the page to the front, which showing it alone does not
    // do.
    EXPECT_EQ(editor.pages->ActivePage(), Sheet());
}

TEST_F(LogPage, TheEmptyItemRemovesTheEntryAndLeavesTheStatus) {
    edited->AddEntry(Ours, Bytes{0, 1}.data(), 2);
    Show(edited.get());
    // No pick stores both flags as true, so any write to the status by the empty item would be
    // seen.
    plugin().logStatus = {true, true};
    Frame()->ComboBoxSelectCommand->Pick(0);
    EXPECT_TRUE(OursOf(*edited).empty());
    EXPECT_EQ(host.journal->Count("AddPluginEvent"), 0);
    EXPECT_TRUE(plugin().logStatus.Profile && plugin().logStatus.OutputOn);
    // Shown again, the event has no entry left, so the selection comes from the event and is the
    // empty item.
    Show(edited.get());
    EXPECT_EQ(Selected(), 0);
}

TEST_F(LogPage, WithoutAnEventThePageShowsTheEmptyItemAndPicksDoNothing) {
    Show(nullptr);
    EXPECT_EQ(Selected(), 0);
    Frame()->ComboBoxSelectCommand->Pick(2);
    // With an event, item 2 would have set OutputOn and made a remove and an add call; here
    // neither happens.
    EXPECT_FALSE(plugin().logStatus.Profile || plugin().logStatus.OutputOn);
    EXPECT_TRUE(host.journal->Calls().empty());
}

TEST_F(LogPage, ShowingAnotherEventReusesThePageAndEditsTheSecondEvent) {
    auto second = host.MakeEvent();
    second->AddEntry(Ours, Bytes{0, 0}.data(), 2);
    Show(edited.get());
    TFrameVelomark* frame = Frame();
    Widgets::TTabSheet* sheet = Sheet();
    // One reference is the test's own pointer, the other is held by the shown page.
    EXPECT_EQ(References(edited.get()), 2u);

    Show(second.get());
    EXPECT_EQ(Frame(), frame);
    EXPECT_EQ(Sheet(), sheet);
    EXPECT_EQ(editor.pages->PageCount(), 2);
    // The selection is read anew from the second event, whose {0,0} stands for "Stop Logs".
    EXPECT_EQ(Selected(), 3);
    EXPECT_EQ(References(edited.get()), 1u);  // the first event is let go

    // The pick must reach only the event shown last, although frame and sheet are the same objects
    // as before.
    Frame()->ComboBoxSelectCommand->Pick(1);
    EXPECT_TRUE(OursOf(*edited).empty());
    EXPECT_THAT(OursOf(*second), ElementsAre(Bytes{1, 0}));
}

TEST_F(LogPage, ShowingOnAnotherPageControlMovesThePage) {
    // Destroyed at the end of the test body, before TearDown fires its close, so the sheet has
    // already lost its page control by then.
    EventEditor other;
    Show(edited.get());
    Show(edited.get(), other);
    EXPECT_EQ(editor.pages->PageCount(), 1);
    EXPECT_EQ(other.pages->PageCount(), 2);
    EXPECT_EQ(Sheet()->PageControl(), other.pages);
}

TEST_F(LogPage, CloseFreesThePageAndFurtherClosesChangeNothing) {
    // A close before anything was shown is accepted as well.
    Close();
    EXPECT_EQ(Sheet(), nullptr);
    Show(edited.get());
    Close();
    EXPECT_EQ(Frame(), nullptr);
    EXPECT_EQ(Sheet(), nullptr);
    EXPECT_EQ(editor.pages->PageCount(), 1);
    EXPECT_EQ(editor.pages->ActivePage(), editor.actions);
    // Closing gives the page's reference back, leaving only the test's.
    EXPECT_EQ(References(edited.get()), 1u);
    Close();
    EXPECT_EQ(Frame(), nullptr);
    EXPECT_EQ(editor.pages->PageCount(), 1);
    EXPECT_TRUE(host.journal->Of("AddPluginEvent").empty());

    Show(edited.get());  // a fresh page after a close
    EXPECT_NE(Frame(), nullptr);
    EXPECT_EQ(editor.pages->PageCount(), 2);
}

TEST_F(LogPage, APageControlOfAnotherNameRaisesTheAssertionAndMakesNothing) {
    // Only the page control's name differs from the usual editor.
    EventEditor wrong(u"OtherPageControl");
    try {
        Show(edited.get(), wrong);
        ADD_FAILURE() << "no assertion";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Assertion failure");
    }
    EXPECT_EQ(wrong.pages->PageCount(), 1);
    EXPECT_EQ(Sheet(), nullptr);
    EXPECT_EQ(Frame(), nullptr);
    // The refused call must not keep a reference to the event it was given.
    EXPECT_EQ(References(edited.get()), 1u);

    // With a page shown, the failing call leaves it as it was.
    auto second = host.MakeEvent();
    Show(edited.get());
    // The same assertion, caught here by its type: the page stays on the first editor with the
    // first event, and the second event gains no reference.
    EXPECT_THROW(Show(second.get(), wrong), std::logic_error);
    EXPECT_EQ(Sheet()->PageControl(), editor.pages);
    EXPECT_EQ(Frame()->event().get(), edited.get());
    EXPECT_EQ(References(second.get()), 1u);
}

TEST_F(LogPage, AnEditorFreedBeforeItsCloseLeavesThePageToTheCloseHandler) {
    auto editorForm = std::make_unique<EventEditor>();
    Show(edited.get(), *editorForm);
    // Frees the form with its page control, but not the sheet, which nobody owns; the sheet is
    // merely detached.
    editorForm.reset();
    EXPECT_EQ(Sheet()->PageControl(), nullptr);
    // This sends the form of the fixture's editor, not of the freed one, and the page is still
    // freed.
    Close();
    EXPECT_EQ(Sheet(), nullptr);
}

}  // namespace
