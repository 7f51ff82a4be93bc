/*
 * Holds what the city view shows and turns each change into new labels and a redraw request.
 * Dragging, zooming and map mode write goals into the camera; step then eases the live values
 * toward their goals and reports whether more frames are needed. A new city or new marks pass
 * through rebuildMarks, which ends in rebuildLabels and wake. Label lists are compared before they
 * are stored, so a rebuild that changes nothing sends no signal.
 */
#include "Visualization/CityScene.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>

namespace kelvarin {

namespace {

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

float ease(float value, float goal, float k) {
    return value + (goal - value) * k;
}

} // namespace

// The steady clock serves until setClock replaces it; now() calls clock_ unchecked, so a
// replacement must not be empty.
CityScene::CityScene(QObject* parent) : QObject(parent), clock_(steadySeconds) {}

void CityScene::setReduceMotion(bool reduce) {
    if (reduce == reduceMotion_)
        return;
    reduceMotion_ = reduce;
    // A sheet on screen when motion stops would otherwise stay drawn for good.
    if (reduce && sweep != CitySweep{}) {
        sweep = {};
        wake();
    }
    Q_EMIT reduceMotionChanged();
}

void CityScene::setLabelLimit(std::int64_t limit) {
    if (limit == labelLimit_)
        return;
    labelLimit_ = limit;
    Q_EMIT labelLimitChanged();
}

void CityScene::setMarking(bool marking) {
    if (marking == isMarking_)
        return;
    isMarking_ = marking;
    Q_EMIT isMarkingChanged();
    // Without motion the strength takes its end value here; otherwise step eases it there.
    if (reduceMotion_)
        markStrength = marking ? 1 : 0;
    // The mark labels depend on isMarking_, so turning marking off clears them through this call.
    rebuildLabels();
    wake();
}

void CityScene::setMarkTint(const CityMarkTint& tint) {
    if (tint == markTint_)
        return;
    markTint_ = tint;
    Q_EMIT markTintChanged();
    wake();
}

void CityScene::writeFocus(std::int64_t index) {
    if (index == focus_)
        return;
    focus_ = index;
    Q_EMIT focusChanged();
}

// Indices belong to one city only, so the focused district is remembered by its node before the
// old city is replaced, then looked up again. If the node is gone, focus falls back to district 0.
// Only the first non-empty install needs framing; later ones leave the camera where it is.
void CityScene::setCity(City city, bool grow) {
    std::optional<NodeID> focused;
    if (isValid(focus_))
        focused = city_.districts[static_cast<std::size_t>(focus_)].node;
    const bool wasEmpty = city_.districts.empty();
    city_ = std::move(city);
    ++cityVersion;
    tallest = 0;
    for (const CityBlock& block : city_.blocks)
        tallest = std::max(tallest, block.base + block.height);
    children_.assign(city_.districts.size(), {});
    // Accepting only parents with a smaller index guarantees that walking down children_ ends,
    // which labelCandidates relies on.
    for (std::size_t i = 0; i < city_.districts.size(); ++i)
        if (const auto parent = city_.districts[i].parent;
            parent && *parent >= 0 && static_cast<std::size_t>(*parent) < i)
            children_[static_cast<std::size_t>(*parent)].push_back(static_cast<std::int64_t>(i));
    writeFocus(focused ? city_.districtIndex(*focused).value_or(0) : 0);
    Q_EMIT cityChanged();
    if (grow && !reduceMotion_)
        waveStart = now();
    if (wasEmpty)
        frameFocus(false);
    rebuildMarks();
}

// The share of the view's width covered on the left, capped at 0.4: an inset of 300 in a width of
// 1200 gives 0.25, and 600 gives 0.4 rather than 0.5. It is 0 until the view has a width.
float CityScene::leftMargin() const {
    return viewWidth > 0 ? std::min(leadingInset / viewWidth, 0.4f) : 0.0f;
}

void CityScene::frameFocus(bool animated) {
    if (!isValid(focus_))
        return;
    const GroundRect& rect = city_.districts[static_cast<std::size_t>(focus_)].rect;
    if (focus_ == 0)
        camera.fitInWindow(rect, aspect, leftMargin() + 0.03f, 0.97f, 0.1f, 0.88f);
    else
        camera.fit(rect, aspect, 0.5f);
    // Must follow the fit, since it reads the new goal: a fitted distance of 100 lets zoom back
    // out to 160.
    maximumDistance = camera.goal.distance * 1.6f;
    if (!animated || reduceMotion_)
        camera.jump();
    rebuildLabels();
    wake();
}

void CityScene::focusDistrict(qint64 index) {
    if (!isValid(index))
        return;
    writeFocus(index);
    frameFocus(true);
}

void CityScene::focusParent() {
    if (!isValid(focus_))
        return;
    if (const auto parent = city_.districts[static_cast<std::size_t>(focus_)].parent)
        focusDistrict(*parent);
}

std::optional<std::int64_t> CityScene::pick(Vec2 point) {
    // Maps the view's 0 to 1 range, y down, to -1 to 1 with y up: (0, 0) becomes (-1, 1).
    const OrbitCamera::Ray ray = camera.ray({2 * point.x - 1, 1 - 2 * point.y}, aspect);
    // Uses the current heightScale so that flattened blocks are hit at their eased height.
    const auto hit = city_.hitBlock(ray.origin, ray.direction, heightScale);
    if (!hit)
        return std::nullopt;
    // Climbs from the hit block's district until the parent is the focus. With focus 0, a block in
    // district 7 under 3 under 0 focuses 3. A block lying directly in the focused district, or
    // outside it, reaches a district without a parent and changes nothing.
    std::int64_t current = city_.blocks[static_cast<std::size_t>(*hit)].district;
    // Each step moves to a smaller index, so a malformed city cannot loop.
    for (std::size_t steps = 0; isValid(current) && steps <= city_.districts.size(); ++steps) {
        const auto parent = city_.districts[static_cast<std::size_t>(current)].parent;
        if (!parent)
            return std::nullopt;
        if (*parent == focus_) {
            focusDistrict(current);
            return current;
        }
        current = *parent;
    }
    return std::nullopt;
}

void CityScene::orbit(Vec2 delta) {
    camera.goal.yaw -= 0.006f * delta.x;
    camera.goal.pitch =
        std::min(std::max(camera.goal.pitch + 0.006f * delta.y, 0.18f), OrbitCamera::mapPitch);
    wake();
}

void CityScene::zoom(float amount) {
    // The exponential makes amounts add up: two zooms of 50 equal one of 100, about 0.37 times the
    // distance, as long as no limit is met.
    camera.goal.distance =
        std::min(std::max(std::exp(-0.01f * amount) * camera.goal.distance, OrbitCamera::minimumDistance),
                 maximumDistance);
    wake();
}

void CityScene::setMap(bool on) {
    if (on != isMap_) {
        isMap_ = on;
        Q_EMIT isMapChanged();
    }
    // Set even when the mode is unchanged, so a repeated call also undoes any orbiting.
    camera.goal.yaw = on ? 0 : OrbitCamera::cityYaw;
    camera.goal.pitch = on ? OrbitCamera::mapPitch : OrbitCamera::cityPitch;
    if (reduceMotion_)
        camera.jump();
    wake();
}

void CityScene::setLeadingInset(double width) {
    if (static_cast<float>(width) == leadingInset)
        return;
    leadingInset = width >= 0 ? static_cast<float>(width) : 0.0f; // NaN fails the comparison too
    updateShift();
    wake();
}

void CityScene::updateShift() {
    camera.shift = leftMargin() * 0.5f;
    // Only district 0 is framed against the left margin, so only it has to be fitted again;
    // elsewhere the labels alone are placed anew.
    if (focus_ == 0 && !city_.districts.empty())
        frameFocus(false);
    else
        rebuildLabels();
}

// Time must come from the same clock as now(), because waveStart was taken from it.
bool CityScene::step(float dt, double now) {
    const bool moving = camera.step(dt);
    // Makes easing independent of the frame rate: at dt = 1/60 k is about 0.095, and two half
    // steps leave the same remainder as one whole step.
    const float k = 1 - std::exp(-6 * dt);
    const float h = focus_ > 0 ? 1.0f : 0.0f;
    highlight = ease(highlight, h, k);
    const float s = isMap_ ? 0.03f : 1.0f;
    heightScale = ease(heightScale, s, k);
    const float m = isMarking_ ? 1.0f : 0.0f;
    markStrength = reduceMotion_ ? m : ease(markStrength, m, k);
    // Easing only approaches its goal, so a gap of 0.001 counts as arrived; otherwise redraws
    // would go on long after any visible change.
    const bool settling = std::abs(h - highlight) > 0.001f || std::abs(s - heightScale) > 0.001f ||
                          std::abs(m - markStrength) > 0.001f;
    const bool waving = waveStart && now - *waveStart < waveSeconds;
    // Runs before the early return so the sweep keeps advancing while the camera moves.
    const bool sweeping = sweep.step(dt, now);
    if (moving || settling) {
        rebuildLabels();
        return true;
    }
    return waving || sweeping;
}

std::optional<std::pair<Vec2, Vec2>> CityScene::projectDistrict(std::int64_t index) const {
    if (!isValid(index))
        return std::nullopt;
    const CityDistrict& d = city_.districts[static_cast<std::size_t>(index)];
    const Vec3 ground{static_cast<float>(d.rect.x + d.rect.width / 2), 0,
                      static_cast<float>(d.rect.z + d.rect.depth / 2)};
    const auto groundPoint = camera.project(ground, aspect);
    const auto anchorPoint = camera.project(city_.anchor(index), aspect);
    // Only the ground point has to lie inside the view; the anchor may be off screen as long as it
    // projects.
    if (!groundPoint || !anchorPoint || groundPoint->x < 0 || groundPoint->x > 1 || groundPoint->y < 0 ||
        groundPoint->y > 1)
        return std::nullopt;
    return std::pair{*groundPoint, *anchorPoint};
}

void CityScene::setMarks(CityMarks newMarks, CityMarkTags tags) {
    marks = std::move(newMarks);
    markLabelSizes = std::move(tags);
    rebuildMarks();
}

void CityScene::setSweep(std::optional<double> progress, bool finished) {
    if (reduceMotion_)
        return;
    sweep.update(progress, finished, now());
    wake();
}

void CityScene::rebuildMarks() {
    // Flags and anchors depend on both the city and the marks, so setCity runs this as well as
    // setMarks.
    markFlags = cityMarkFlags(city_, marks);
    markAnchors_ = cityMarkAnchors(city_, markLabelSizes);
    ++markVersion;
    rebuildLabels();
    wake();
}

void CityScene::rebuildMarkLabels() {
    std::vector<CityMarkLabel> placed;
    if (isMarking_ && !markAnchors_.empty())
        placed = cityMarkLabels(city_, markAnchors_, projection());
    if (placed == markLabels_)
        return;
    markLabels_ = std::move(placed);
    Q_EMIT markLabelsChanged();
}

// Picks the districts worth labelling, largest size first. A district covering more than 0.35 of
// the focused area gives way to its children. With a focus area of 100, a child of 50 split into
// 30 and 20 is replaced by those two, while a sibling of 25 stays. The index must be valid;
// rebuildLabels checks it.
std::vector<std::int64_t> CityScene::labelCandidates(std::int64_t focused) const {
    const auto& children = children_;
    auto bySize = [&](std::vector<std::int64_t> list) {
        std::stable_sort(list.begin(), list.end(), [&](std::int64_t a, std::int64_t b) {
            return city_.districts[static_cast<std::size_t>(a)].size >
                   city_.districts[static_cast<std::size_t>(b)].size;
        });
        return list;
    };
    auto area = [&](std::int64_t d) {
        const GroundRect& r = city_.districts[static_cast<std::size_t>(d)].rect;
        return r.width * r.depth;
    };
    const double focusArea = area(focused);
    std::deque<std::int64_t> queue;
    for (const std::int64_t c : bySize(children[static_cast<std::size_t>(focused)]))
        queue.push_back(c);
    std::vector<std::int64_t> result;
    while (!queue.empty()) {
        const std::int64_t c = queue.front();
        queue.pop_front();
        const auto& grandchildren = children[static_cast<std::size_t>(c)];
        if (area(c) > 0.35 * focusArea && !grandchildren.empty()) {
            for (const std::int64_t g : bySize(grandchildren))
                queue.push_back(g);
        } else {
            result.push_back(c);
        }
    }
    return bySize(std::move(result));
}

void CityScene::rebuildLabels() {
    rebuildMarkLabels();
    std::vector<CityLabel> placed;
    if (isValid(focus_)) {
        const auto candidates = labelCandidates(focus_);
        // The limit applies before the visibility test, so off-screen candidates use up places: a
        // limit of 10 with three hidden gives seven labels. A negative limit gives none.
        const std::size_t count = static_cast<std::size_t>(
            std::clamp<std::int64_t>(labelLimit_, 0, static_cast<std::int64_t>(candidates.size())));
        const CityProjection visible = projection();
        for (std::size_t i = 0; i < count; ++i) {
            const std::int64_t d = candidates[i];
            const CityDistrict& district = city_.districts[static_cast<std::size_t>(d)];
            if (const auto point = visible.visible(city_.anchor(d)))
                placed.push_back({d, district.node, district.size, district.category, *point});
        }
    }
    if (placed == labels_)
        return;
    labels_ = std::move(placed);
    Q_EMIT labelsChanged();
}

} // namespace kelvarin
