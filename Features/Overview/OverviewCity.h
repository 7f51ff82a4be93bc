#pragma once

#include "Rules/Classification.h"
#include "StorageEngine/NodeID.h"
#include "StorageEngine/ScanPreview.h"
#include "StorageEngine/ScanTree.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kelvarin {

// What a district of the city stands for: a data category, unclassified space, a folder that
// could not be read, or one that was not scanned.
struct CityCategory {
    enum class Kind : std::uint8_t { data, other, unscanned, skipped };
    Kind kind = Kind::other;
    DataCategory data = DataCategory::applications; // read only for `data`

    static CityCategory of(DataCategory category) { return {Kind::data, category}; }
    friend bool operator==(const CityCategory& a, const CityCategory& b) {
        return a.kind == b.kind && (a.kind != Kind::data || a.data == b.data);
    }
};

using CityCategories = std::unordered_map<NodeID, CityCategory>;
CityCategories cityCategories(const Classification& classification);

struct CityDistrict {
    NodeID node{};
    std::optional<int> parent; // none only for the root district
    CityCategory category;
    friend bool operator==(const CityDistrict&, const CityDistrict&) = default;
};

// A laid-out city; only what the Overview reads of it until the city view lands.
struct City {
    std::vector<CityDistrict> districts;
    std::optional<int> districtIndex(NodeID node) const;
    friend bool operator==(const City&, const City&) = default;
};

struct CityOptions {
    double width = 160.0;
    double depth = 100.0;
    double minimumSide = 0.16;
    double openSide = 0.8;
    int maximumDepth = 14;
    float plinthHeight = 0.12f;
    double maximumHeight = 14.0;
    friend bool operator==(const CityOptions&, const CityOptions&) = default;
};

// Lays out the city of a finished tree or of a running scan's preview. Pure; called off the main
// thread. The present builder gives the empty city.
class CityBuilder {
public:
    virtual ~CityBuilder() = default;
    virtual City build(const ScanTree& tree, const CityCategories& categories,
                       const CityOptions& options) const;
    virtual City buildFromPreview(const ScanPreview& preview, const CityCategories& categories,
                                  const CityOptions& options) const;
};

// The scene the city view draws: the installed city, the focused district and the lens marks.
// Main thread only.
class CityScene : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the Overview model")
    Q_PROPERTY(int focus READ focus NOTIFY focusChanged)
    Q_PROPERTY(int districtCount READ districtCount NOTIFY cityChanged)
    Q_PROPERTY(bool isMarking READ isMarking NOTIFY marksChanged)
    Q_PROPERTY(bool isMap READ isMap NOTIFY mapChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)

public:
    enum class MarkTint { white, system };

    using QObject::QObject;

    const City& city() const { return city_; }
    int focus() const { return focus_; }
    int districtCount() const { return static_cast<int>(city_.districts.size()); }
    // Keeps the focus while it still names a district; counts versions and grown-in cities.
    void setCity(City city, bool grow);
    Q_INVOKABLE void focusDistrict(int index);
    Q_INVOKABLE void setMap(bool map);
    bool isMap() const { return isMap_; }
    bool isMarking() const { return isMarking_; }
    void setMarking(bool marking);
    MarkTint markTint() const { return markTint_; }
    void setMarkTint(MarkTint tint) { markTint_ = tint; }
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool reduce);
    int cityVersion() const { return cityVersion_; }
    int growCount() const { return growCount_; }

Q_SIGNALS:
    void focusChanged();
    void cityChanged();
    void marksChanged();
    void mapChanged();
    void reduceMotionChanged();

private:
    City city_;
    int focus_ = 0;
    bool isMap_ = false;
    bool isMarking_ = false;
    bool reduceMotion_ = false;
    MarkTint markTint_ = MarkTint::white;
    int cityVersion_ = 0;
    int growCount_ = 0;
};

} // namespace kelvarin
