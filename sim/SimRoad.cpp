/*
 * Places points on a road drawn as straight segments, from a distance along it and an offset to
 * its right. The constructor sums up the segment lengths that At then searches; without a spec the
 * results are defaults.
 */
#include "sim/SimRoad.h"

#include <algorithm>
#include <cmath>

namespace VxHost {

SimRoad::SimRoad(std::u16string name, const RoadSpec* spec) : name_(std::move(name)), spec_(spec) {
    if (!spec_) return;
    lengths_.push_back(0.0);
    for (std::size_t i = 1; i < spec_->centreLine.size(); ++i) {
        auto [x0, y0] = spec_->centreLine[i - 1];
        auto [x1, y1] = spec_->centreLine[i];
        lengths_.push_back(lengths_.back() + std::hypot(x1 - x0, y1 - y0));
    }
}

double SimRoad::LaneCentre(int lane) const {
    if (!spec_) return 0.0;
    const double laneWidth = spec_->carriagewayWidth / spec_->lanes;
    // Lanes count from 1 at the left edge: a width of 7 with 2 lanes gives -1.75 for lane 1 and
    // 1.75 for lane 2.
    return -spec_->carriagewayWidth / 2 + (lane - 0.5) * laneWidth;
}

RoadPlace SimRoad::At(double s, double offset, std::size_t& segment) const {
    RoadPlace place;
    if (!spec_) return place;
    s = std::clamp(s, 0.0, Length());
    const std::size_t last = lengths_.size() - 2;  // index of the last segment
    // The caller keeps segment between calls, so a car moving forward resumes the search where it
    // was; a move back or an index out of range starts over at 0.
    if (segment > last || lengths_[segment] > s) segment = 0;
    while (segment < last && lengths_[segment + 1] < s) ++segment;

    auto [x0, y0] = spec_->centreLine[segment];
    auto [x1, y1] = spec_->centreLine[segment + 1];
    const double length = lengths_[segment + 1] - lengths_[segment];
    place.headingX = (x1 - x0) / length;
    place.headingY = (y1 - y0) / length;
    const double along = s - lengths_[segment];
    // The right of heading (hx, hy) is (hy, -hx).
    place.x = x0 + place.headingX * along + place.headingY * offset;
    place.y = y0 + place.headingY * along - place.headingX * offset;
    place.z = s * spec_->longitudinalSlope + offset * spec_->lateralSlope;
    return place;
}

}  // namespace VxHost
