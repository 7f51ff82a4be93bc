#pragma once

#include "FileSystemPrimitives/EnumText.h"

#include <array>
#include <optional>
#include <string_view>

namespace kelvarin {

// What a large file is, from its name: stored and logged as its case name.
enum class LargeFileKind { video, image, document, archive, installer, backup, package, other };

template <>
inline constexpr auto enumNames<LargeFileKind> = nameTable<LargeFileKind>({
    {LargeFileKind::video, "video"},
    {LargeFileKind::image, "image"},
    {LargeFileKind::document, "document"},
    {LargeFileKind::archive, "archive"},
    {LargeFileKind::installer, "installer"},
    {LargeFileKind::backup, "backup"},
    {LargeFileKind::package, "package"},
    {LargeFileKind::other, "other"},
});

// The symbol a file of the kind shows where it has no picture of its own.
std::string_view largeFileKindSymbol(LargeFileKind kind);

// The system's file-type database, asked about one file-name extension. The program answers
// from the desktop's shared MIME database; tests pass a table.
class FileTypeLookup {
public:
    // The broad class of an extension's type, the first that applies in this order.
    enum class TypeClass { diskImage, archive, video, image, document, data };

    virtual ~FileTypeLookup() = default;
    // None when the database knows no type for the lower-cased extension.
    virtual std::optional<TypeClass> typeClass(std::string_view lowerCasedExtension) const = 0;
};

// The kind of a file from its name or path: fixed extension sets first, then the word "backup",
// then the type database. Never `package`: bundles get that kind from the report.
LargeFileKind largeFileKindForPath(std::string_view path, const FileTypeLookup& types);

} // namespace kelvarin
