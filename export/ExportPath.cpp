// The export folder and the names of new log files.
#include <charconv>

#include "platform/FileSystem.h"
#include "platform/LocalClock.h"
#include "platform/Paths.h"
#include "plugin/VelomarkPluginMain.h"

namespace VelomarkPluginMain {

namespace {

constexpr char16_t NoRoadName[] = u"Road";

// The data folder, then "Log", each followed by the separator.
std::u16string ExportFolder(Vx::IVxApplicationServices& app) {
    std::u16string folder = app.GetDataFolder();
    folder += Platform::PathSeparator;
    folder += u"Log";
    folder += Platform::PathSeparator;
    return folder;
}

// Every link is asked anew from the application services, and each missing one gives "Road". A link
// that vanishes between two asks (a host that answers differently the second time) counts as
// missing too.
std::u16string RoadName(Vx::IVxApplicationServices& app) {
    const auto context = [&app]() -> Vx::VxPtr<Vx::IVxDrivingContext> {
        const auto form = app.GetMainForm();
        return form ? form->GetDrivingContext() : nullptr;
    };
    const auto driven = [&context]() -> Vx::VxPtr<Vx::IVxObject> {
        const auto c = context();
        return c ? c->GetDrivenInstance() : nullptr;
    };
    if (!context()) return NoRoadName;
    if (!driven()) return NoRoadName;
    const auto car = Vx::VxQuery<Vx::IVxCarInstance>(driven());
    if (!car || !car->GetRoad()) return NoRoadName;
    const auto road = car->GetRoad();
    return road ? road->GetName() : NoRoadName;
}

// "yyyymmddhhnnss".
std::u16string Timestamp(const Platform::LocalDateTime& t) {
    char text[14];
    const int parts[] = {t.year, t.month, t.day, t.hour, t.minute, t.second};
    int at = 14;
    for (int i = 5; i >= 0; --i) {
        int value = parts[i];
        for (int width = i == 0 ? 4 : 2; width > 0; --width, value /= 10) text[--at] = static_cast<char>('0' + value % 10);
    }
    return std::u16string(text, text + sizeof text);
}

std::u16string Decimal(unsigned value) {
    char text[10];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::u16string(text, end);
}

}  // namespace

void TVelomarkPlugin::CreateExportPath() {
    const std::u16string folder = ExportFolder(*p_KivraApplication);
    // The outcome is not checked here: a folder that could not be made fails the first record.
    if (!Platform::DirectoryExists(folder)) Platform::ForceDirectories(folder);
}

std::u16string TVelomarkPlugin::GetCurrentFileNameWithPath() {
    std::u16string name = ExportFolder(*p_KivraApplication);
    const std::u16string road = RoadName(*p_KivraApplication);
    const std::u16string stamp = Timestamp(Platform::LocalNow());
    const std::u16string index = Decimal(driverProfile.Index);
    name += u"Log_";
    name += stamp;
    name += u'_';
    name += road;
    name += u'_';
    name += index;
    name += u'_';
    name += driverProfile.session;
    name += u"_.csv";
    return name;
}

}  // namespace VelomarkPluginMain
