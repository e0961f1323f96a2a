/*
 * Finds names in a scenario that the loaded plug-ins do not know and warns about each on a stream.
 * One pass compares waypoint commands with the registered ones, the other compares event entries
 * with the names the plug-ins' pages write. Both demand an exact match and look for a looser one
 * only to suggest a correction. They share one set of repeated lines, so the totals are written
 * after both have finished.
 */
#include "sim/app/UnknownNames.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <sstream>

#include "platform/Utf.h"
#include "sim/app/EventEditor.h"
#include "sim/text/OneLine.h"
#include "sim/text/RepeatedLines.h"

namespace VxHost {

namespace {

// Lower case, without spaces: "* log start*" and "* LOG START *" are the same to a reader.
std::string Folded(const std::string& text) {
    std::string folded;
    // The cast keeps bytes above 127, as in UTF-8 text, from reaching tolower as negative values,
    // which would be undefined.
    for (const char c : text)
        if (c != ' ') folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return folded;
}

// Levenshtein distance, in bytes; texts longer than names ever are cost nothing to give up on.
std::size_t EditDistance(const std::string& a, const std::string& b) {
    // The longer length exceeds any distance NearestName allows, so such a pair matches only when
    // one text holds the other.
    if (a.size() > 1000 || b.size() > 1000) return std::max(a.size(), b.size());
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    // A single row serves as the whole table: before round i, row[j] is the distance from the
    // first i - 1 bytes of a to the first j bytes of b. The diagonal keeps the value that the
    // previous step overwrote. For "ab" and "b" the row goes from 0 1 to 1 1 to 2 1, giving 1.
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string Seconds(double t) {
    std::ostringstream s;
    s << t << " s";
    return s.str();
}

// One warning line for the first case of each unknown text; the others are counted under it.
// where names the case; it is asked for only when a line is written.
void Warn(RepeatedLines& lines, const std::function<std::string()>& where, const std::string& what,
          const std::string& text, const std::vector<std::string>& names) {
    // The key leaves out the place, so the same text at another waypoint or event counts as a
    // repeat.
    const std::string kind = "warning: " + what + " " + Quoted(text);
    lines.Write(kind, [&] {
        std::string line = "warning: " + where() + ": " + what + " " + Quoted(text);
        if (const std::string nearest = NearestName(text, names); !nearest.empty())
            line += " (did you mean " + Quoted(nearest) + "?)";
        return line + "; it is ignored";
    });
}

void WarnOfUnknownCommands(const Scenario& scenario, HostApplication& app, RepeatedLines& lines) {
    // Converted to UTF-8 once, so that the scenario's strings can be compared byte for byte.
    std::vector<std::string> commands;
    for (const auto& command : app.WaypointCommands()) commands.push_back(Platform::ToUtf8(Vx::WaypointCommandName(command)));
    for (const RoadDef& road : scenario.roads)
        for (const WaypointDef& waypoint : road.waypoints)
            for (const std::string& command : waypoint.commands)
                if (std::find(commands.begin(), commands.end(), command) == commands.end())
                    Warn(lines, [&] { return "waypoint " + Quoted(waypoint.name) + " of road " + Quoted(road.name); },
                         "no loaded plug-in registered the waypoint command", command, commands);
}

void WarnOfUnknownEntries(const Scenario& scenario, HostApplication& app, RepeatedLines& lines) {
    if (!scenario.scenario) return;
    const auto& events = scenario.scenario->events;
    // Without any entry to check, the plug-ins are not asked for their names at all.
    if (std::none_of(events.begin(), events.end(), [](const ScenarioEventDef& e) { return !e.entries.empty(); })) return;
    const std::vector<std::string> entryNames = PluginEntryNames(app);
    for (const ScenarioEventDef& event : events)
        for (const PluginEntryDef& entry : event.entries)
            if (std::find(entryNames.begin(), entryNames.end(), entry.name) == entryNames.end())
                Warn(lines,
                     [&] {
                         return (event.name.empty() ? std::string("the unnamed scenario event")
                                                    : "scenario event " + Quoted(event.name)) +
                                " at " + Seconds(event.time);
                     },
                     "no loaded plug-in writes entries named", entry.name, entryNames);
}

}  // namespace

std::string NearestName(const std::string& text, const std::vector<std::string>& names) {
    const std::string folded = Folded(text);
    std::string nearest;
    std::size_t best = static_cast<std::size_t>(-1);
    for (const std::string& name : names) {
        const std::string other = Folded(name);
        std::size_t distance = EditDistance(folded, other);
        // One holding the other ("Velomark" in "OstrelLogPlugin.Velomark") is as good as a slip of a key.
        if (!folded.empty() && !other.empty() && (other.find(folded) != std::string::npos || folded.find(other) != std::string::npos))
            distance = std::min<std::size_t>(distance, 1);
        // Two edits are allowed for short names, and a quarter of the shorter folded length from
        // twelve bytes on: 10 bytes allow 2, 16 allow 4. On equal distances the earlier name
        // stays.
        const std::size_t allowed = std::max<std::size_t>(2, std::min(folded.size(), other.size()) / 4);
        if (distance <= allowed && distance < best) {
            best = distance;
            nearest = name;
        }
    }
    return nearest;
}

void WarnOfUnknownNames(const Scenario& scenario, HostApplication& app, std::ostream& err) {
    RepeatedLines lines(err);
    WarnOfUnknownCommands(scenario, app, lines);
    WarnOfUnknownEntries(scenario, app, lines);
    // Must follow both passes, since either can still add repeats.
    lines.Summarise();
}

}  // namespace VxHost
