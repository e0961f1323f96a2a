/*
 * Turns a scenario file into a Scenario, refusing bad input with a message tied to the value at
 * fault. LoadScenario parses the document and hands its parts to the Read functions, which take
 * fields from a JsonObject and call Finish once they have asked for all they know. The order
 * matters: file path, duration and step rate come first because a replay check needs them, and
 * roads come before instances because an instance looks up its road and lane count. Rules that
 * span several items, such as unique ids and a single driven car, are checked in LoadScenario
 * itself.
 */
#include "sim/files/Scenario.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "sim/files/Files.h"
#include "sim/files/JsonReader.h"
#include "sim/files/Replay.h"

namespace VxHost {

namespace {

constexpr double MaxTime = 1.0e6;  // simulated seconds; far beyond any drive, small enough to count steps

// Negative times are refused by NumberAtLeast. With the top rate of 1000 steps per second, the
// longest duration gives 1e9 steps, which fits easily in the 64-bit step number.
double ReadTime(const JsonValue& v) {
    double t = v.NumberAtLeast(0.0);
    if (t > MaxTime) v.Expected("a time of at most 1000000 seconds");
    return t;
}

// Refuses a scenario that holds more than the host takes: "instances: 100001 instances, more than
// the limit of 100000".
void RequireAtMost(const JsonValue& where, std::size_t count, std::size_t limit, const std::string& what) {
    // A count equal to the limit passes.
    if (count > limit)
        where.Fail(std::to_string(count) + " " + what + ", more than the limit of " + std::to_string(limit) +
                   " (docs/scenarios.md, \"Limits\")");
}

// The items must have been read from values one for one, since index i is used in both. Equal
// times are allowed: 0, 5, 5 passes, while 0, 5, 3 fails at the item with index 2.
template <class Item>
void RequireAscendingTimes(const JsonArray& values, const std::vector<Item>& items) {
    for (std::size_t i = 1; i < items.size(); ++i)
        if (items[i].time < items[i - 1].time) values[i].Fail("times must not decrease from one item to the next");
}

// The road length must be final before this is called, as the distance is compared with it.
WaypointDef ReadWaypoint(const JsonValue& value, double roadLength) {
    JsonObject o = value.Object();
    WaypointDef w;
    w.name = o.Required("name").String();
    auto distance = o.Required("distance");
    w.distance = distance.NumberAtLeast(0.0);
    // A waypoint exactly at the end of the road is accepted.
    if (w.distance > roadLength) distance.Fail("the distance lies beyond the end of the road");
    auto commands = o.Required("commands");
    // An empty list is refused here as well, by NonEmptyArray, so a waypoint has at least one
    // command.
    RequireAtMost(commands, commands.NonEmptyArray().size(), ScenarioLimits::CommandsPerWaypoint, "commands on one waypoint");
    for (const JsonValue& c : commands.NonEmptyArray()) w.commands.push_back(c.NonEmptyString());
    o.Finish();
    return w;
}

// waypointsBefore: the waypoints of the roads read before this one.
RoadDef ReadRoad(const JsonValue& value, std::size_t waypointsBefore) {
    JsonObject o = value.Object();
    RoadDef r;
    r.name = o.Required("name").NonEmptyString();
    auto line = o.Required("centreLine");
    auto points = line.Array();
    if (points.size() < 2) line.Expected("an array of at least 2 points");
    r.centreLine.reserve(points.size());
    // Sum of the straight pieces between points: [0,0], [3,4], [3,10] gives 5 + 6 = 11, so a
    // waypoint at 11 is accepted and one at 11.5 is not.
    double length = 0;
    for (const JsonValue& p : points) {
        if (!p.IsArray() || p.Array().size() != 2) p.Expected("a point [x, y]");
        auto xy = p.Array();
        r.centreLine.emplace_back(xy[0].Number(), xy[1].Number());
        // The first point has none before it, so measuring starts with the second.
        if (r.centreLine.size() > 1) {
            auto [x0, y0] = r.centreLine[r.centreLine.size() - 2];
            double step = std::hypot(r.centreLine.back().first - x0, r.centreLine.back().second - y0);
            // Just neighbouring points are compared; a road may come back to an earlier point, as
            // a closed loop does.
            if (step == 0) p.Fail("a point repeats the one before it");
            length += step;
        }
    }
    auto width = o.Required("carriagewayWidth");
    r.carriagewayWidth = width.Number();
    // Written as a negated comparison so that a NaN would be refused too, not just zero and
    // negative widths.
    if (!(r.carriagewayWidth > 0)) width.Expected("a width greater than 0");
    r.lanes = static_cast<int>(o.Required("lanes").Integer(1, 16));
    if (auto v = o.Optional("longitudinalSlope")) r.longitudinalSlope = v->Number();
    if (auto v = o.Optional("lateralSlope")) r.lateralSlope = v->Number();
    if (auto v = o.Optional("waypoints")) {
        // The count covers all roads so far and is tested before this road's waypoints are read:
        // 60000 on the first road and 50000 on the second make 110000, refused at the second.
        RequireAtMost(*v, waypointsBefore + v->Array().size(), ScenarioLimits::Waypoints, "waypoints on all roads");
        for (const JsonValue& w : v->Array()) r.waypoints.push_back(ReadWaypoint(w, length));
    }
    o.Finish();
    return r;
}

// A field that is missing stays an empty optional, which is not the same as a given 0: "brake": 0
// releases the brake, no brake field leaves it as it was.
ControlsKeyframe ReadControls(const JsonValue& value) {
    JsonObject o = value.Object();
    ControlsKeyframe k;
    k.time = ReadTime(o.Required("time"));
    if (auto v = o.Optional("lights")) k.lights = ReadLightSet(*v);
    if (auto v = o.Optional("throttle")) k.throttle = v->Number();
    if (auto v = o.Optional("brake")) k.brake = v->Number();
    if (auto v = o.Optional("steering")) k.steering = v->Number();
    if (auto v = o.Optional("inIntersection")) k.inIntersection = v->Boolean();
    o.Finish();
    return k;
}

// Roads by name, for finding each instance's road in one look.
using RoadIndex = std::unordered_map<std::string, std::size_t>;

// Names must match exactly. Fail has to leave by an exception, as there is no index to return
// after it.
std::size_t FindRoad(const RoadIndex& roads, const JsonValue& value) {
    const std::string name = value.String();
    if (auto found = roads.find(name); found != roads.end()) return found->second;
    value.Fail("no road named " + Quoted(name) + " in roads");
}

// s is only partly filled at this point: its roads, file, duration and stepsPerSecond must be set,
// and its instances are not looked at.
InstanceDef ReadInstance(const JsonValue& value, std::size_t index, const Scenario& s, const RoadIndex& roads) {
    JsonObject o = value.Object();
    InstanceDef in;
    // Without an id the place in the list decides, counted from 1. Such an id can clash with one
    // given explicitly: if the first instance has "id": 2, the second, with no id, also gets 2 and
    // LoadScenario refuses it.
    in.id = static_cast<std::int64_t>(index) + 1;
    if (auto v = o.Optional("id")) in.id = v->Integer(0, std::numeric_limits<std::int32_t>::max());
    if (auto v = o.Optional("kind")) in.kind = static_cast<std::uint8_t>(v->Integer(0, 255));
    if (auto v = o.Optional("carInstance")) in.carInstance = v->Boolean();
    if (auto v = o.Optional("driven")) in.driven = v->Boolean();
    // Both null and a missing field leave the model unset.
    if (auto v = o.Optional("model")) in.model = v->StringOrNull();
    if (auto v = o.Optional("description")) in.description = v->String();
    // A null trailer means no trailer, the same as leaving the field out.
    if (auto v = o.Optional("trailer"); v && !v->IsNull()) {
        JsonObject t = v->Object();
        in.trailer = TrailerDef{t.Required("name").String(), t.Required("wheelbase").NumberAtLeast(0.0)};
        t.Finish();
    }
    in.road = FindRoad(roads, o.Required("road"));
    // The road is resolved before the lane is read, because its lane count is the upper bound. The
    // default lane 1 fits any road, as ReadRoad demands at least one lane.
    const RoadDef& road = s.roads[in.road];
    if (auto v = o.Optional("startDistance")) in.startDistance = v->NumberAtLeast(0.0);
    if (auto v = o.Optional("lane")) in.lane = static_cast<int>(v->Integer(1, road.lanes));
    if (auto v = o.Optional("speedProfile")) {
        auto items = v->Array();
        for (const JsonValue& p : items) {
            JsonObject po = p.Object();
            in.speedProfile.push_back({ReadTime(po.Required("time")), po.Required("speed").NumberAtLeast(0.0)});
            po.Finish();
        }
        // Checked after the whole list is read, so a fault inside a point is reported before a
        // wrong order.
        RequireAscendingTimes(items, in.speedProfile);
    }
    if (auto v = o.Optional("controls")) {
        auto items = v->Array();
        for (const JsonValue& k : items) in.controls.push_back(ReadControls(k));
        RequireAscendingTimes(items, in.controls);
    }
    if (auto v = o.Optional("control")) {
        const std::string mode = v->String();
        if (mode != "automatic" && mode != "manual") v->Expected("\"automatic\" or \"manual\"");
        // Without this field the instance keeps its default, manual control.
        in.automatic = mode == "automatic";
    }
    if (auto v = o.Optional("mass")) in.mass = v->NumberAtLeast(0.0);
    if (auto v = o.Optional("wheelbase")) in.wheelbase = v->NumberAtLeast(0.0);
    if (auto v = o.Optional("drag")) in.drag = v->NumberAtLeast(0.0);
    if (auto v = o.Optional("replay")) {
        const std::string file = v->NonEmptyString();
        // carInstance has been read by now, wherever it stands in the file, so this test sees the
        // final value.
        if (!in.carInstance) v->Fail("only a car instance can replay recorded states");
        // A relative replay path starts from the scenario file's folder, not the working
        // directory: "run.jsonl" named in drives/a.json means drives/run.jsonl. An absolute path
        // replaces the base when joined.
        auto base = Utf8Path(s.file).parent_path();
        in.replayFile = PathText(base / Utf8Path(file));
        // Step 0 counts as well, hence the + 1: 10 seconds at 60 steps per second has last step
        // 600 and checks up to 601 lines.
        CheckReplay(in.replayFile, LastStep(s) + 1);
    }
    o.Finish();
    return in;
}

ScenarioDef ReadScenarioPart(const JsonValue& value) {
    JsonObject o = value.Object();
    ScenarioDef sc;
    sc.name = o.Required("name").String();
    if (auto v = o.Optional("start")) sc.start = ReadTime(*v);
    if (auto v = o.Optional("states")) {
        auto items = v->Array();
        // Tested before the loop, so an oversized list is refused without building its items.
        RequireAtMost(*v, items.size(), ScenarioLimits::States, "state changes");
        for (const JsonValue& item : items) {
            JsonObject so = item.Object();
            sc.states.push_back({ReadTime(so.Required("time")),
                                 static_cast<std::int32_t>(so.Required("state").Integer(
                                     std::numeric_limits<std::int32_t>::min(),
                                     std::numeric_limits<std::int32_t>::max()))});
            so.Finish();
        }
        RequireAscendingTimes(items, sc.states);
    }
    if (auto v = o.Optional("events")) {
        auto items = v->Array();
        RequireAtMost(*v, items.size(), ScenarioLimits::Events, "scenario events");
        // Running total over the events, needed because the limit per event alone would still
        // allow far too many entries in all.
        std::size_t entriesBefore = 0;
        for (const JsonValue& item : items) {
            JsonObject eo = item.Object();
            ScenarioEventDef e;
            e.time = ReadTime(eo.Required("time"));
            if (auto n = eo.Optional("name")) e.name = n->String();
            auto entries = eo.Required("entries");
            const std::size_t count = entries.Array().size();
            RequireAtMost(entries, count, ScenarioLimits::EntriesPerEvent, "entries in one event");
            // With 100 events of 1000 entries the total is exactly at the limit and passes; one
            // more entry in a later event is refused at that event.
            RequireAtMost(entries, entriesBefore + count, ScenarioLimits::Entries, "entries in all events");
            entriesBefore += count;
            for (const JsonValue& entry : entries.Array()) {
                JsonObject en = entry.Object();
                PluginEntryDef p;
                p.name = en.Required("name").String();
                auto data = en.Required("data");
                // The size is tested before the bytes are copied, one JSON number from 0 to 255
                // for each byte.
                RequireAtMost(data, data.Array().size(), ScenarioLimits::EntryDataBytes, "bytes of data in one entry");
                for (const JsonValue& b : data.Array())
                    p.data.push_back(static_cast<std::uint8_t>(b.Integer(0, 255)));
                en.Finish();
                e.entries.push_back(std::move(p));
            }
            eo.Finish();
            sc.events.push_back(std::move(e));
        }
        RequireAscendingTimes(items, sc.events);
    }
    o.Finish();
    return sc;
}

// Answers keep the order of the file. An answer without text has an empty one, but how its dialog
// is finished must be stated, although DialogAnswer has a default.
UserDef ReadUser(const JsonValue& value) {
    JsonObject o = value.Object();
    UserDef u;
    if (auto v = o.Optional("stopDriving")) u.stopDriving = ReadTime(*v);
    if (auto v = o.Optional("answers")) {
        for (const JsonValue& item : v->Array()) {
            JsonObject a = item.Object();
            DialogAnswer answer;
            if (auto t = a.Optional("text")) answer.text = t->String();
            auto finish = a.Required("then");
            const std::string how = finish.String();
            if (how == "ok") answer.finish = DialogFinish::Ok;
            else if (how == "enter") answer.finish = DialogFinish::Enter;
            else if (how == "close") answer.finish = DialogFinish::Close;
            else finish.Expected("\"ok\", \"enter\" or \"close\"");
            a.Finish();
            u.answers.push_back(std::move(answer));
        }
    }
    o.Finish();
    return u;
}

}  // namespace

Scenario LoadScenario(const std::string& path) {
    const JsonDocument doc = ParseJsonFile(path);
    Scenario s;
    // Set before the instances are read, since ReadInstance resolves replay paths against it.
    s.file = path;
    JsonObject root = JsonValue(doc, "", std::make_shared<const std::string>(path)).Object();

    if (auto v = root.Optional("name")) s.name = v->String();
    auto duration = root.Required("duration");
    s.duration = ReadTime(duration);
    // ReadTime accepts 0, which is a valid time but not a valid duration.
    if (!(s.duration > 0)) duration.Expected("a duration greater than 0");
    if (auto v = root.Optional("stepsPerSecond")) s.stepsPerSecond = static_cast<int>(v->Integer(1, 1000));

    auto roads = root.Required("roads");
    RoadIndex roadIndex;
    std::size_t waypoints = 0;
    for (const JsonValue& r : roads.NonEmptyArray()) {
        s.roads.push_back(ReadRoad(r, waypoints));
        // Passed to the next ReadRoad, so the limit applies to the sum over the roads.
        waypoints += s.roads.back().waypoints.size();
        // emplace leaves an existing entry alone and reports false, which reveals the repeated
        // name. The stored index is that of the road just added.
        if (!roadIndex.emplace(s.roads.back().name, s.roads.size() - 1).second)
            r.Fail("a second road named " + Quoted(s.roads.back().name));
    }

    auto instances = root.Required("instances");
    auto items = instances.NonEmptyArray();
    RequireAtMost(instances, items.size(), ScenarioLimits::Instances, "instances");
    // Maps each id to the index of the instance that has it, so a clash can name the earlier one
    // without searching the list again.
    std::unordered_map<std::int64_t, std::size_t> byId;
    for (std::size_t i = 0; i < items.size(); ++i) {
        s.instances.push_back(ReadInstance(items[i], i, s, roadIndex));
        // On a clash, used points to the earlier entry, not to the one just tried.
        if (auto [used, fresh] = byId.emplace(s.instances[i].id, i); !fresh)
            items[i].Fail("the id " + std::to_string(s.instances[i].id) + " is already used by instances[" +
                          std::to_string(used->second) + "]");
    }
    auto driven = std::count_if(s.instances.begin(), s.instances.end(), [](const InstanceDef& in) { return in.driven; });
    if (driven != 1)
        instances.Fail("expected exactly one instance with \"driven\": true, found " + std::to_string(driven));
    // The count above guarantees a match, so find_if cannot return end() and the index is valid.
    s.driven = static_cast<std::size_t>(
        std::find_if(s.instances.begin(), s.instances.end(), [](const InstanceDef& in) { return in.driven; }) -
        s.instances.begin());
    // Follows the search because it needs the index; the message is tied to the instance itself,
    // not to the whole list.
    if (!s.instances[s.driven].carInstance) items[s.driven].Fail("the driven instance must be a car instance");

    // Without this part s.scenario stays empty, while a missing user part leaves a UserDef with no
    // stop time and no answers.
    if (auto v = root.Optional("scenario")) s.scenario = ReadScenarioPart(*v);
    if (auto v = root.Optional("user")) s.user = ReadUser(*v);
    root.Finish();
    return s;
}

}  // namespace VxHost
