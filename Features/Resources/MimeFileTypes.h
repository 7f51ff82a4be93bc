#pragma once

#include "Rules/LargeFileKind.h"

namespace kelvarin {

// The file-type database of the desktop: shared-mime-info through QMimeDatabase, which may be
// asked from any thread.
class MimeFileTypes final : public FileTypeLookup {
public:
    std::optional<TypeClass> typeClass(std::string_view lowerCasedExtension) const override;
};

} // namespace kelvarin
