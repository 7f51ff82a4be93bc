#pragma once

#include "StorageEngine/ScanPreview.h"
#include "StorageEngine/ScanTree.h"
#include "Visualization/City.h"
#include "Visualization/CityOptions.h"

#include <optional>
#include <string>

namespace kelvarin {

// Lays out the city of a finished tree or of a running scan's preview with the squarified
// treemap. Pure and deterministic; called off the main thread. Virtual so the Overview's tests can
// hand in fixed cities.
class CityBuilder {
public:
    virtual ~CityBuilder() = default;
    // Always at least the root district and its plinth.
    virtual City build(const ScanTree& tree, const CityCategories& categories,
                       const CityOptions& options) const;
    // The empty city for a preview without nodes.
    virtual City buildFromPreview(const ScanPreview& preview, const CityCategories& categories,
                                  const CityOptions& options) const;
};

// What a built city breaks of its promises, or none: districts in pre-order, one plinth per district
// appended with it before its contents, a valid district on every block, the options' extent.
std::optional<std::string> cityLayoutFault(const City& city, const CityOptions& options);

} // namespace kelvarin
