/*
 * Turns a distance along a road and a sideways offset into a point and a heading. The constructor
 * sums the segment lengths once, and At searches those sums for the segment and interpolates
 * within it. A road without a definition has no sums, so its length is 0 and it yields default
 * places.
 */
#include "sim/world/SimRoad.h"

#include <algorithm>
#include <cmath>

namespace VxHost {

SimRoad::SimRoad(std::u16string name, const RoadDef* def) : name_(std::move(name)), def_(def) {
    if (!def_) return;
    lengths_.push_back(0.0);
    for (std::size_t i = 1; i < def_->centreLine.size(); ++i) {
        auto [x0, y0] = def_->centreLine[i - 1];
        auto [x1, y1] = def_->centreLine[i];
        // One running total per point: (0, 0), (3, 4), (3, 10) give 0, 5, 11.
        lengths_.push_back(lengths_.back() + std::hypot(x1 - x0, y1 - y0));
    }
}

double SimRoad::LaneCentre(int lane) const {
    if (!def_) return 0.0;
    const double laneWidth = def_->carriagewayWidth / def_->lanes;
    // Lanes count from 1, and the 0.5 steps back to the lane's middle: width 7 with 2 lanes puts
    // lane 2 at -3.5 + 1.5 * 3.5 = 1.75.
    return -def_->carriagewayWidth / 2 + (lane - 0.5) * laneWidth;
}

RoadPlace SimRoad::At(double s, double offset, std::size_t& segment) const {
    RoadPlace place;
    if (!def_) return place;
    s = std::clamp(s, 0.0, Length());
    const std::size_t last = lengths_.size() - 2;  // index of the last segment
    // The search below only moves forward, so a hint that is out of range or already past s
    // restarts at 0.
    if (segment > last || lengths_[segment] > s) segment = 0;
    while (segment < last && lengths_[segment + 1] < s) ++segment;

    auto [x0, y0] = def_->centreLine[segment];
    auto [x1, y1] = def_->centreLine[segment + 1];
    const double length = lengths_[segment + 1] - lengths_[segment];
    place.headingX = (x1 - x0) / length;
    place.headingY = (y1 - y0) / length;
    const double along = s - lengths_[segment];
    // The right of heading (hx, hy) is (hy, -hx).
    place.x = x0 + place.headingX * along + place.headingY * offset;
    place.y = y0 + place.headingY * along - place.headingX * offset;
    // Height is 0 at the road's start on the centre line; a longitudinal slope of 0.02 gives 2 at
    // s = 100.
    place.z = s * def_->longitudinalSlope + offset * def_->lateralSlope;
    return place;
}

}  // namespace VxHost
