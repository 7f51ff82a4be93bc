/*
 * Turns the text of a cleanup dry run into inventory objects. Each line goes through readLine,
 * which splits it into a path and the text in its closing brackets. formulae then keeps the paths
 * that lie exactly two levels below the given folder, groups them by the first level and adds up
 * their sizes. The result follows the order in which the formulae first appear in the output.
 */
#include "Integrations/HomebrewInventory.h"

#include "Integrations/ToolCatalog.h"
#include "Rules/ToolText.h"

#include <algorithm>

namespace kelvarin::HomebrewInventory {

namespace {

// Both views point into the text given to readLine and last no longer than it does.
struct Line {
    std::string_view path;
    std::string_view counts;
};

// "Would remove: (/.+) \(([^()]*)\)" over the whole line.
std::optional<Line> readLine(std::string_view line) {
    constexpr std::string_view lead = "Would remove: ";
    if (!line.starts_with(lead) || !line.ends_with(')'))
        return std::nullopt;
    // Searched from the end, so the path may hold brackets of its own.
    const auto open = line.rfind('(');
    // The lower bound on open also keeps the length computed for the path below from wrapping
    // under zero.
    if (open == std::string_view::npos || open < lead.size() + 2 || line[open - 1] != ' ')
        return std::nullopt;
    const auto counts = line.substr(open + 1, line.size() - open - 2);
    if (counts.find_first_of("()") != std::string_view::npos)
        return std::nullopt;
    const auto path = line.substr(lead.size(), open - 1 - lead.size());
    if (path.size() < 2 || path.front() != '/')
        return std::nullopt;
    return Line{path, counts};
}

} // namespace

std::vector<InventoryObject> formulae(std::string_view output, std::string_view folder) {
    struct Formula {
        std::string name;
        std::vector<std::string> versions;
        // Starts at 0 for the sum; one unreadable size makes it absent, and checkedAdd keeps it
        // so.
        std::optional<std::int64_t> bytes = 0;
    };
    if (folder.empty())
        return {};
    // The closing slash keeps a sibling such as "/x/Cellar2" from passing as part of "/x/Cellar".
    const auto cellar = canonicalToolPath(folder) + "/";
    std::vector<Formula> found;
    for (const auto text : ToolText::lines(output)) {
        const auto line = readLine(text);
        if (!line)
            continue;
        const auto path = canonicalToolPath(line->path);
        if (!path.starts_with(cellar))
            continue;
        const std::string_view rest = std::string_view(path).substr(cellar.size());
        // Exactly one slash may remain: "wget/1.21" is used, while "wget" and "wget/1.21/bin" are
        // not.
        const auto slash = rest.find('/');
        if (slash == std::string_view::npos || rest.find('/', slash + 1) != std::string_view::npos)
            continue;
        const auto name = rest.substr(0, slash);
        const auto version = rest.substr(slash + 1);
        if (!isValidID(ObjectKind::homebrewFormula, name) || version.empty())
            continue;
        auto formula =
            std::find_if(found.begin(), found.end(), [&](const Formula& f) { return f.name == name; });
        if (formula == found.end()) {
            found.push_back({std::string(name), {}});
            // push_back may move the vector's storage, so the iterator is taken anew.
            formula = std::prev(found.end());
        }
        formula->versions.emplace_back(version);
        // The size is the last piece: "12 files, 3.4MB" yields " 3.4MB", whose blank parseByteSize
        // trims, giving 3,400,000.
        const auto pieces = ToolText::split(line->counts, ',');
        const auto size = pieces.empty() ? std::nullopt : parseByteSize(pieces.back());
        formula->bytes = checkedAdd(formula->bytes, size);
    }
    std::vector<InventoryObject> result;
    for (const auto& formula : found) {
        std::string versions;
        for (const auto& v : formula.versions)
            versions += (versions.empty() ? "" : ", ") + v;
        result.push_back({.kind = ObjectKind::homebrewFormula,
                          .id = formula.name,
                          .name = formula.name,
                          .bytes = formula.bytes,
                          .facts = {{ObjectFact::versions, versions}}});
    }
    return result;
}

} // namespace kelvarin::HomebrewInventory
