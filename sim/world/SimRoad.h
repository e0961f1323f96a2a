// A road of the scene: its name for the plug-in, and the geometry of its centre line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "VxImplements.h"
#include "sim/files/Scenario.h"

namespace VxHost {

// Where an instance is on a road: a point of the carriageway and the road's heading there.
struct RoadPlace {
    double x = 0, y = 0, z = 0;
    double headingX = 1, headingY = 0;  // unit vector along the centre line
};

class SimRoad final : public Vx::VxImplements<Vx::IVxRoad> {
public:
    SimRoad(std::u16string name, const RoadDef* def);

    std::u16string GetName() override { return name_; }
    void ReadName(Vx::TVxText& name) override { name.Assign(name_); }
    const std::u16string& Name() const noexcept { return name_; }

    // Null for a road known only by name (from a replay file).
    const RoadDef* Def() const noexcept { return def_; }
    double Length() const noexcept { return lengths_.empty() ? 0.0 : lengths_.back(); }
    // Lateral offset of a lane's centre from the centre line, positive to the right; lane 1 is the
    // leftmost lane in the direction of the centre line.
    double LaneCentre(int lane) const;
    // The place at distance s along the centre line (0 to Length()) and the given lateral offset.
    // segment is a search hint that moves forward with s; start it at 0.
    RoadPlace At(double s, double offset, std::size_t& segment) const;

private:
    std::u16string name_;
    const RoadDef* def_;
    std::vector<double> lengths_;  // distance along the centre line at each point
};

}  // namespace VxHost
