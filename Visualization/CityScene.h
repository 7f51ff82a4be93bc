#pragma once

// Qt first: moc reads <compare> followed by <functional> (as NodeID.h has them) only after Qt's own headers.
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include "Visualization/City.h"
#include "Visualization/CityMark.h"
#include "Visualization/CitySweep.h"
#include "Visualization/OrbitCamera.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kelvarin {

// One district label for the pins overlay; its identity is `id`, the district's index.
struct CityLabel {
    std::int64_t id = 0;
    NodeID node{};
    std::int64_t size = 0;
    CityCategory category;
    Vec2 position; // normalized view point of the district's anchor
    friend bool operator==(const CityLabel&, const CityLabel&) = default;
};

// The scene the Overview writes and the city view reads every frame: the city, the focus, map
// mode, the labels and lens marks, the sweep and the camera. Tracked fields notify only on change
// (the city on every install); per-frame state lives in plain members so the frame loop never
// invalidates views. Main thread only.
class CityScene : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the Overview model")
    Q_PROPERTY(int focus READ focusIndex NOTIFY focusChanged)
    Q_PROPERTY(int districtCount READ districtCount NOTIFY cityChanged)
    Q_PROPERTY(bool isMap READ isMap NOTIFY isMapChanged)
    Q_PROPERTY(bool isMarking READ isMarking WRITE setMarking NOTIFY isMarkingChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(int labelLimit READ labelLimitValue WRITE setLabelLimitValue NOTIFY labelLimitChanged)

public:
    using Clock = std::function<double()>;

    explicit CityScene(QObject* parent = nullptr);

    // Tracked.
    const City& city() const { return city_; }
    std::int64_t focus() const { return focus_; }
    int focusIndex() const { return static_cast<int>(focus_); }
    int districtCount() const { return static_cast<int>(city_.districts.size()); }
    bool isMap() const { return isMap_; }
    const std::vector<CityLabel>& labels() const { return labels_; }
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool reduce);
    std::int64_t labelLimit() const { return labelLimit_; }
    void setLabelLimit(std::int64_t limit);
    int labelLimitValue() const { return static_cast<int>(labelLimit_); }
    void setLabelLimitValue(int limit) { setLabelLimit(limit); }
    const std::vector<CityMarkLabel>& markLabels() const { return markLabels_; }
    bool isMarking() const { return isMarking_; }
    void setMarking(bool marking);
    const CityMarkTint& markTint() const { return markTint_; }
    void setMarkTint(const CityMarkTint& tint);

    // Keeps the focused folder focused when the new city still has its district; frames the first
    // city at once; a grown city starts the grow wave.
    void setCity(City city, bool grow);
    Q_INVOKABLE void focusDistrict(qint64 index);
    Q_INVOKABLE void focusParent();
    // Focuses the child of the focused district on the way to the block under the point.
    std::optional<std::int64_t> pick(Vec2 point);
    void orbit(Vec2 delta);
    void zoom(float amount);
    Q_INVOKABLE void setMap(bool on);
    Q_INVOKABLE void setLeadingInset(double width);
    void updateShift();
    // Advances every animation by dt seconds; true while anything still moves.
    bool step(float dt, double now);
    // The ground centre and the top of a district on screen.
    std::optional<std::pair<Vec2, Vec2>> projectDistrict(std::int64_t index) const;
    void setMarks(CityMarks marks, CityMarkTags tags);
    // Progress none ends the sweep; finished flashes it.
    void setSweep(std::optional<double> progress, bool finished);

    // The media clock (seconds, monotonic) and the view's redraw request.
    void setClock(Clock clock) { clock_ = std::move(clock); }
    double now() const { return clock_(); }
    void setWake(std::function<void()> wake) { wake_ = std::move(wake); }
    void wake() const {
        if (wake_)
            wake_();
    }

    // Per-frame state, read and written by the renderer.
    OrbitCamera camera;
    std::int64_t cityVersion = 0;
    float highlight = 0;
    float heightScale = 1;
    CityMarks marks;
    CityMarkTags markLabelSizes;
    std::vector<float> markFlags;
    std::int64_t markVersion = 0;
    float markStrength = 0;
    std::optional<double> waveStart;
    CitySweep sweep;
    float tallest = 0;
    float aspect = 1.6f;
    float viewWidth = 0;
    float leadingInset = 0;
    float maximumDistance = 1000;

    static constexpr double waveSeconds = 2.6;

Q_SIGNALS:
    void cityChanged();
    void focusChanged();
    void isMapChanged();
    void labelsChanged();
    void reduceMotionChanged();
    void labelLimitChanged();
    void markLabelsChanged();
    void isMarkingChanged();
    void markTintChanged();

private:
    bool isValid(std::int64_t index) const { return index >= 0 && index < districtCount(); }
    float leftMargin() const;
    CityProjection projection() const { return {camera, aspect, leftMargin(), heightScale}; }
    void writeFocus(std::int64_t index);
    void frameFocus(bool animated);
    void rebuildMarks();
    void rebuildLabels();
    void rebuildMarkLabels();
    std::vector<std::int64_t> labelCandidates(std::int64_t district) const;

    City city_;
    std::vector<std::vector<std::int64_t>> children_; // district indices by parent, in district order
    std::int64_t focus_ = 0;
    bool isMap_ = false;
    std::vector<CityLabel> labels_;
    bool reduceMotion_ = false;
    std::int64_t labelLimit_ = 10;
    std::vector<CityMarkAnchor> markAnchors_; // of the city and its mark tags
    std::vector<CityMarkLabel> markLabels_;
    bool isMarking_ = false;
    CityMarkTint markTint_;
    Clock clock_;
    std::function<void()> wake_;
};

} // namespace kelvarin
