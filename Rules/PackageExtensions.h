#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace kelvarin {

// Folder-name extensions that make a folder a package or bundle (applications, frameworks,
// plug-ins, document packages). There is no type database to ask on Linux, so the set is compiled in.
namespace PackageExtensions {

// The path extension of a name, lower-cased: the text after the last "." of a name that does not
// begin with that dot and does not end with it; empty when there is none.
std::string extension(std::string_view name);
bool isPackageExtension(std::string_view lowerCasedExtension);

// Answers per extension, kept for one walk.
class Cache final {
public:
    bool isPackage(std::string_view name);

private:
    std::unordered_map<std::string, bool> answers_;
};

} // namespace PackageExtensions

} // namespace kelvarin
