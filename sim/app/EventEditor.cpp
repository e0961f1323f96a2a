/*
 * Opens a scenario event in a form made by the host, lets plug-ins add pages to it, plays the
 * user's pick and OK, and writes changed entries back. RunEdit loads the scenario, finds the
 * event, starts the plug-in and hands over to Editing::Run, which shows the editor, picks, closes
 * and saves, in that order. Exceptions out of plug-ins do not arrive as return values: they raise
 * the application's error count, which is read after each stage, and a count above zero prevents
 * the save. PluginEntryNames uses the same form with a scratch event to learn which entry names
 * plug-ins write.
 */
#include "sim/app/EventEditor.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <sstream>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Utf.h"
#include "sim/app/ExitStatus.h"
#include "sim/app/UnknownNames.h"
#include "sim/files/AtomicFile.h"
#include "sim/files/Files.h"
#include "sim/files/JsonReader.h"
#include "sim/files/JsonSpan.h"
#include "sim/files/Scenario.h"
#include "sim/services/HostApplication.h"
#include "sim/services/PluginLibrary.h"
#include "sim/text/OneLine.h"
#include "sim/world/SceneObjects.h"
#include "widgets/PageControls.h"
#include "widgets/ScriptedWindowSystem.h"
#include "widgets/StdControls.h"

namespace VxHost {

namespace {

using VxHost::Quoted;
// The using-declaration above keeps the overload for UTF-8 text visible; without it this one, in
// the inner namespace, would hide it.
std::string Quoted(const std::u16string& text) { return VxHost::Quoted(Platform::ToUtf8(text)); }

std::string Seconds(double t) {
    std::ostringstream s;
    s << t << " s";
    return s.str();
}

std::string Join(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) out += (out.empty() ? "" : ", ") + p;
    return out;
}

// The scenario event of that name, or a message naming the ones there are.
std::optional<std::size_t> FindEvent(const Scenario& s, const std::string& name, std::string& message) {
    // Stands in for a file without a scenario section, so that the search and the messages below
    // need no case of their own. events may refer to it, so it has to live as long.
    const std::vector<ScenarioEventDef> none;
    const auto& events = s.scenario ? s.scenario->events : none;
    std::vector<std::size_t> matches;
    std::vector<std::string> known;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (!name.empty() && events[i].name == name) matches.push_back(i);  // an unnamed event has no name to give
        known.push_back(events[i].name.empty() ? "an unnamed event at " + Seconds(events[i].time)
                                               : Quoted(events[i].name) + " (at " + Seconds(events[i].time) + ")");
    }
    // Several events may share a name, and taking one of them would edit an event the user may not
    // have meant, so more than one match is refused.
    if (matches.size() == 1) return matches.front();
    if (matches.size() > 1)
        message = s.file + ": " + std::to_string(matches.size()) + " scenario events are named " + Quoted(name) +
                  "; give them names of their own to edit one";
    else if (events.empty())
        message = s.file + ": no scenario event named " + Quoted(name) + ": the scenario has no events";
    else
        message = s.file + ": no scenario event named " + Quoted(name) + "; its events are: " + Join(known) +
                  " (an event needs a \"name\" to be edited)";
    return std::nullopt;
}

// The drop-down lists among the components of root and of the components they own, depth first.
void CollectLists(const Widgets::TComponent& root, std::vector<Widgets::TComboBox*>& lists) {
    // The walk follows ownership, not visible nesting: a list inside a panel is found if the page,
    // or something the page owns, owns it. The pointers stay valid as long as those components do.
    for (int i = 0; i < root.ComponentCount(); ++i) {
        Widgets::TComponent* c = root.Components(i);
        if (auto* list = dynamic_cast<Widgets::TComboBox*>(c)) lists.push_back(list);
        CollectLists(*c, lists);
    }
}

std::string Describe(const Widgets::TComboBox& list) {
    std::vector<std::string> items;
    for (const auto& item : list.Items()) items.push_back(Quoted(item));
    const std::string shown = list.ItemIndex() < 0 ? "no item" : Quoted(list.Text());
    return OneLine(ShownValue(Platform::ToUtf8(list.Name())) + " shows " + shown + " (items: " + Join(items) + ")");
}

// The host's editor: a form with the page control of actions, two pages of the host's own and OK.
class EditorForm {
public:
    // The controls are made with form_ as their owner, so pages_ and the rest need no delete of
    // their own.
    explicit EditorForm(const ScenarioEventDef& event) : form_(new Widgets::TForm(nullptr)) {
        form_->SetName(u"ScenarioEventEditor");
        form_->SetCaption(u"Scenario event " + Platform::FromUtf8(event.name));
        form_->SetBounds(0, 0, 480, 320);
        pages_ = new Widgets::TPageControl(form_);
        pages_->SetName(u"ActionsPageControl");
        pages_->SetParent(form_);
        pages_->SetBounds(8, 8, 464, 264);
        AddPage(u"Actions", u"Fires at " + Platform::FromUtf8(Seconds(event.time)));
        AddPage(u"Conditions", u"None: the event fires at its time");
        pages_->SetActivePage(pages_->Pages(0));
        auto* ok = new Widgets::TButton(form_);
        ok->SetName(u"ButtonOK");
        ok->SetParent(form_);
        ok->SetCaption(u"OK");
        ok->SetBounds(392, 284, 80, 25);
        ok->SetDefault(true);
        ok->SetModalResult(Widgets::mrOk);
        // Taken after the host's own two pages are in place and before a plug-in sees the form, so
        // PluginPages can treat index 2 and above as theirs. This holds as long as plug-ins add
        // their pages behind the host's.
        hostPages_ = pages_->PageCount();
    }
    ~EditorForm() { delete form_; }
    EditorForm(const EditorForm&) = delete;
    EditorForm& operator=(const EditorForm&) = delete;

    Widgets::TForm& Form() noexcept { return *form_; }
    Widgets::TPageControl& Pages() noexcept { return *pages_; }
    // The pages that plug-ins added.
    std::vector<Widgets::TTabSheet*> PluginPages() const {
        std::vector<Widgets::TTabSheet*> pages;
        for (int i = 0; i < pages_->PageCount(); ++i)
            if (i >= hostPages_) pages.push_back(pages_->Pages(i));
        return pages;
    }

private:
    void AddPage(std::u16string caption, std::u16string text) {
        auto* page = new Widgets::TTabSheet(form_);
        page->SetCaption(std::move(caption));
        page->SetPageControl(pages_);
        auto* label = new Widgets::TLabel(form_);
        label->SetParent(page);
        label->SetCaption(std::move(text));
        label->SetBounds(8, 8, 300, 13);
    }

    Widgets::TForm* form_;
    Widgets::TPageControl* pages_ = nullptr;
    int hostPages_ = 0;
};

// The entries as a scenario file writes them: [{"name": "...", "data": [0, 1]}, ...].
std::string EntriesText(const std::vector<SimEvent::Entry>& entries) {
    std::string text = "[";
    for (const SimEvent::Entry& e : entries) {
        // A text longer than the opening bracket already holds an entry, so a comma is due. No
        // entries at all give [].
        if (text.size() > 1) text += ", ";
        text += "{\"name\": " + nlohmann::json(Platform::ToUtf8(e.name)).dump() + ", \"data\": [";
        for (std::size_t i = 0; i < e.data.size(); ++i) text += (i ? ", " : "") + std::to_string(e.data[i]);
        text += "]}";
    }
    return text + "]";
}

nlohmann::ordered_json EntriesValue(const std::vector<SimEvent::Entry>& entries) {
    // Started as an array so that no entries give [] rather than null, which would not equal what
    // EntriesText writes.
    nlohmann::ordered_json value = nlohmann::ordered_json::array();
    for (const SimEvent::Entry& e : entries) value.push_back({{"name", Platform::ToUtf8(e.name)}, {"data", e.data}});
    return value;
}

// The file's text with the event's entries replaced, every other byte kept. Raises when the text
// would not read back as the same document with only those entries changed.
std::string WithEntries(const std::string& text, std::size_t event, const std::vector<SimEvent::Entry>& entries) {
    const auto span = FindJsonValue(text, {std::string("scenario"), std::string("events"), event, std::string("entries")});
    if (!span) throw std::runtime_error("the event's entries are not where the scenario was read from");
    std::string saved = text.substr(0, span->begin) + EntriesText(entries) + text.substr(span->end);
    nlohmann::ordered_json expected = nlohmann::ordered_json::parse(text);
    expected["scenario"]["events"][event]["entries"] = EntriesValue(entries);
    // Checks the splice by another route: the same change is made on the parsed document, and both
    // must be equal. A span that hit the wrong place fails here, before a byte of the file is
    // written.
    if (nlohmann::ordered_json::parse(saved) != expected)
        throw std::runtime_error("the edited text does not read back as the edited scenario");
    return saved;
}

// Holds references, so it serves one Run call while RunEdit's locals live. text must be the
// content that scenario was loaded from, and index must fit the scenario's events.
struct Editing {
    const EditArguments& args;
    const Scenario& scenario;
    const std::string& text;
    std::size_t index;
    HostApplication& app;
    std::ostream& out;
    std::ostream& err;

    ExitStatus Run() {
        const ScenarioEventDef& def = scenario.scenario->events[index];
        const Vx::VxPtr<SimEvent> event = MakeSimEvent(def);
        const std::vector<SimEvent::Entry> before = event->Entries();

        EditorForm editor(def);
        app.Fire<Vx::VxEvent::EventEditorShow>(static_cast<Vx::IVxEvent*>(event.get()), &editor.Pages());
        // However the editing ends, the editor closes: the plug-ins take their pages back.
        bool open = true;
        // exchange lets the close event fire once, whether the call comes from the normal path or
        // from closeOnExit.
        const auto closeEditor = [&] {
            if (std::exchange(open, false)) app.Fire<Vx::VxEvent::EventEditorClose>(&editor.Form());
        };
        // Declared after event and editor, so it is destroyed before them, and an early return
        // still fires the close event with a live form.
        struct OnExit {
            std::function<void()> run;
            ~OnExit() { run(); }
        } closeOnExit{closeEditor};
        // The count goes back to the making of the application, so an exception reported earlier
        // ends the editing here as well.
        if (app.Errors().Count() > 0) return ExitStatus::CallbackRaised;

        std::vector<std::string> captions;
        for (int i = 0; i < editor.Pages().PageCount(); ++i)
            captions.push_back(ShownValue(Platform::ToUtf8(editor.Pages().Pages(i)->Caption())));
        out << OneLine("Pages: " + Join(captions)) << "\n";
        std::vector<Widgets::TComboBox*> lists;
        for (Widgets::TTabSheet* page : editor.PluginPages()) {
            out << ShownValue(Platform::ToUtf8(page->Caption())) << " page:\n";
            const std::size_t first = lists.size();
            CollectLists(*page, lists);
            for (std::size_t i = first; i < lists.size(); ++i) out << "  " << Describe(*lists[i]) << "\n";
            if (first == lists.size()) out << "  no list\n";
        }
        if (!args.select) {
            out << "Nothing picked (no --select): " << args.scenario << " is left as it was\n";
            return ExitStatus::Success;
        }
        if (lists.size() != 1) {
            return Failure(err, ExitStatus::InvalidInput,
                           std::string("--select needs one list on the plug-ins' pages; there ") +
                               (lists.empty() ? "is none" : "are several"));
        }
        Widgets::TComboBox& list = *lists.front();
        const std::u16string item = Platform::FromUtf8(*args.select);
        // Checked beforehand, with an exact match, so that a wrong name is answered with the items
        // there are rather than by a failing pick.
        if (std::find(list.Items().begin(), list.Items().end(), item) == list.Items().end()) {
            std::vector<std::string> items;
            for (const auto& i : list.Items()) items.push_back(Quoted(i));
            return Failure(err, ExitStatus::InvalidInput,
                           "the list " + ShownValue(Platform::ToUtf8(list.Name())) + " has no item " + Quoted(*args.select) +
                               "; its items are: " + Join(items));
        }

        // The user picks the item on the shown editor and confirms with OK.
        Widgets::TScriptedWindowSystem user;
        user.Pick(list.Name(), item).Click(u"ButtonOK");
        // Stays mrNone if an exception leaves ShowModal, since Guard swallows it after reporting;
        // the check below then refuses to go on.
        Widgets::TModalResult result = Widgets::mrNone;
        {
            // The scripted user is installed just for this block, so that dialogs opened later do
            // not meet it.
            const Widgets::TWindowSystemScope shown(user);
            app.Errors().Guard("picking " + Quoted(item) + " in " + Platform::ToUtf8(list.Name()),
                               [&] { result = editor.Form().ShowModal(); });
        }
        if (app.Errors().Count() > 0 || result != Widgets::mrOk) return ExitStatus::CallbackRaised;
        out << "Picked " << Quoted(item) << "\n";
        // Closed before the entries are read: a plug-in may still write to the event while
        // closing, and an exception there must stop the save.
        closeEditor();
        if (app.Errors().Count() > 0) return ExitStatus::CallbackRaised;

        const std::vector<SimEvent::Entry> after = event->Entries();
        std::vector<std::string> shown;
        for (const auto& e : after) {
            std::vector<std::string> bytes;
            for (auto b : e.data) bytes.push_back(std::to_string(b));
            shown.push_back(Quoted(e.name) + " [" + Join(bytes) + "]");
        }
        out << OneLine("Plug-in entries of the event: " + (shown.empty() ? std::string("none") : Join(shown))) << "\n";
        const auto same = [](const SimEvent::Entry& a, const SimEvent::Entry& b) { return a.name == b.name && a.data == b.data; };
        // Given both ends, equal also compares the lengths, so an added or removed entry counts as
        // a change, as does a new order.
        if (std::equal(before.begin(), before.end(), after.begin(), after.end(), same)) {
            out << "The entries are as they were: " << args.scenario << " is left as it was\n";
            return ExitStatus::Success;
        }
        // WithEntries finishes before ReplaceFileContent is entered, so a failed check reaches the
        // handler with the file untouched.
        try {
            ReplaceFileContent(Utf8Path(args.scenario), WithEntries(text, index, after));
        } catch (const std::exception& e) {
            return Failure(err, ExitStatus::CallbackRaised,
                           "cannot save " + args.scenario + ": " + e.what() + "; the file is left as it was");
        }
        out << "Saved " << args.scenario << "\n";
        return ExitStatus::Success;
    }
};

}  // namespace

// Learns the names by trying: each item of each plug-in list is picked on a throwaway event, and
// the entries are read after each pick because the next one may replace them. Names come without
// repeats, in the order first seen. An exception out of a pick is reported and the next item is
// tried. No file is touched.
std::vector<std::string> PluginEntryNames(HostApplication& app) {
    ScenarioEventDef def;
    def.name = "scratch";
    const Vx::VxPtr<SimEvent> event = MakeSimEvent(def);
    EditorForm editor(def);
    app.Fire<Vx::VxEvent::EventEditorShow>(static_cast<Vx::IVxEvent*>(event.get()), &editor.Pages());
    std::vector<Widgets::TComboBox*> lists;
    for (Widgets::TTabSheet* page : editor.PluginPages()) CollectLists(*page, lists);
    std::vector<std::string> names;
    for (Widgets::TComboBox* list : lists)
        for (int i = 0; i < static_cast<int>(list->Items().size()); ++i) {
            app.Errors().Guard("picking item " + std::to_string(i) + " in " + Platform::ToUtf8(list->Name()),
                               [&] { Widgets::UserInput::PickItem(editor.Form(), list->Name(), i); });
            for (const SimEvent::Entry& e : event->Entries()) {
                const std::string name = Platform::ToUtf8(e.name);
                if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
            }
        }
    app.Fire<Vx::VxEvent::EventEditorClose>(&editor.Form());
    return names;
}

ExitStatus RunEdit(const EditArguments& args, std::ostream& out, std::ostream& err) {
    Scenario scenario;
    std::string text;
    try {
        // The file is read twice: once for its checked values, once for the exact bytes that
        // WithEntries edits.
        scenario = LoadScenario(args.scenario);
        text = ReadWholeFile(args.scenario);
    } catch (const InputError& e) {
        return Failure(err, ExitStatus::InvalidInput, e.what());
    }
    std::string message;
    const std::optional<std::size_t> index = FindEvent(scenario, args.event, message);
    if (!index) {
        return Failure(err, ExitStatus::InvalidInput, message);
    }

    // Declared before app, so it is destroyed after it, and what app still holds from the plug-in
    // goes first.
    PluginLibrary plugin;
    std::string error;
    if (!plugin.Open(args.plugin, error)) {
        return Failure(err, ExitStatus::PluginLoadFailed, error);
    }
    auto app = Vx::VxMake<HostApplication>(err);
    InstalledServices services(*app);
    if (!plugin.Start(args.plugin, error)) {
        return Failure(err, ExitStatus::PluginLoadFailed, error);
    }
    out << OneLine("vxhost: event " + Quoted(args.event) + " of " + args.scenario + " in the event editor, with " +
                   ShownValue(Platform::ToUtf8(plugin.title)) + " " + ShownValue(Platform::ToUtf8(plugin.version)))
        << "\n";
    out.flush();
    WarnOfUnknownNames(scenario, *app, err);

    const ExitStatus status = Editing{args, scenario, text, *index, *app, out, err}.Run();
    // The editor and its form are gone by now, so the plug-in is unloaded after its pages. An
    // exception out of unloading is counted like one from a callback.
    app->Errors().Guard("unloading the plug-in", [&] { plugin.UnloadPlugin(); });
    app->Errors().ReportRepeats();
    // An exception during unloading turns success into CallbackRaised; a failure found earlier
    // keeps its own status.
    return ReportWritten(out, err, status == ExitStatus::Success && app->Errors().Count() > 0 ? ExitStatus::CallbackRaised : status,
                         "the editor's report is lost (what it saved is in the file)");
}

}  // namespace VxHost
