#include "Features/Shell/Sections.h"

namespace kelvarin {

const SectionRow& sectionRow(SidebarSection section, CleanupPage page) {
    for (const SectionRow& row : sectionTable) {
        if (row.section == section && (!row.page || *row.page == page))
            return row;
    }
    // Every section has a row (the table test walks them all); the first one stands in.
    return sectionTable.front();
}

std::string_view title(SidebarSection section) {
    return sectionRow(section).title;
}

std::string screenUrl(const SectionRow& row) {
    if (row.area.empty())
        return {};
    std::string url = "qrc:/Kelvarin/";
    url.append(row.area).append("/").append(row.area).append("Screen.qml");
    return url;
}

} // namespace kelvarin
