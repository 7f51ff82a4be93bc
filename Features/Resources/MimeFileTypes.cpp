/*
 * Sorts a file name extension into a broad class by asking the desktop's MIME database, without
 * touching a file. The extension is put into a made-up file name, the database gives its type, and
 * a chain of tests returns the first class that fits. The tests overlap, since one type can
 * inherit from several others, so their order decides the result: disk image, archive, video,
 * image, document, then plain data. The document test is used twice, first to keep zip-based
 * documents out of the archives and later to name the class.
 */
#include "Features/Resources/MimeFileTypes.h"

#include <QMimeDatabase>
#include <QMimeType>
#include <QStringList>

#include <initializer_list>

namespace kelvarin {

namespace {

// QMimeType::inherits also accepts the type itself, its aliases and its indirect parents, so
// naming a base type covers what is derived from it. For example, "tgz" is a compressed tar type
// that descends from gzip and so matches "application/gzip".
bool inheritsAny(const QMimeType& type, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (type.inherits(QString::fromLatin1(name)))
            return true;
    }
    return false;
}

// The document types: pdf, plain text, presentations, spreadsheets, rich text, epub, and the
// word-processing, Pages, Keynote and Numbers formats; with them the office suite's own (LibreOffice):
// every OpenDocument kind with its templates, masters and flat XML forms, the older StarOffice ones,
// and the Office Open XML templates and slide shows. Their macro forms inherit these.
bool isDocument(const QMimeType& type) {
    // "text/plain" reaches far: other text types descend from it, so source code and CSV files
    // count as documents too. Adding a type here also takes it out of the archive class, because
    // typeClass asks this first.
    return inheritsAny(type, {"application/pdf",
                              "text/plain",
                              "application/vnd.ms-powerpoint",
                              "application/vnd.openxmlformats-officedocument.presentationml.presentation",
                              "application/vnd.openxmlformats-officedocument.presentationml.slideshow",
                              "application/vnd.openxmlformats-officedocument.presentationml.template",
                              "application/vnd.oasis.opendocument.presentation",
                              "application/vnd.oasis.opendocument.presentation-template",
                              "application/vnd.oasis.opendocument.presentation-flat-xml",
                              "application/vnd.ms-excel",
                              "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
                              "application/vnd.openxmlformats-officedocument.spreadsheetml.template",
                              "application/vnd.oasis.opendocument.spreadsheet",
                              "application/vnd.oasis.opendocument.spreadsheet-template",
                              "application/vnd.oasis.opendocument.spreadsheet-flat-xml",
                              "application/rtf",
                              "text/rtf",
                              "application/epub+zip",
                              "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
                              "application/vnd.openxmlformats-officedocument.wordprocessingml.template",
                              "application/msword",
                              "application/vnd.oasis.opendocument.text",
                              "application/vnd.oasis.opendocument.text-template",
                              "application/vnd.oasis.opendocument.text-flat-xml",
                              "application/vnd.oasis.opendocument.text-master",
                              "application/vnd.oasis.opendocument.text-master-template",
                              "application/vnd.oasis.opendocument.text-web",
                              "application/vnd.oasis.opendocument.graphics",
                              "application/vnd.oasis.opendocument.graphics-template",
                              "application/vnd.oasis.opendocument.graphics-flat-xml",
                              "application/vnd.oasis.opendocument.formula",
                              "application/vnd.oasis.opendocument.formula-template",
                              "application/vnd.oasis.opendocument.chart",
                              "application/vnd.oasis.opendocument.chart-template",
                              "application/vnd.oasis.opendocument.database",
                              "application/vnd.oasis.opendocument.image",
                              "application/vnd.sun.xml.writer",
                              "application/vnd.sun.xml.writer.template",
                              "application/vnd.sun.xml.writer.global",
                              "application/vnd.sun.xml.calc",
                              "application/vnd.sun.xml.calc.template",
                              "application/vnd.sun.xml.impress",
                              "application/vnd.sun.xml.impress.template",
                              "application/vnd.sun.xml.draw",
                              "application/vnd.sun.xml.draw.template",
                              "application/vnd.sun.xml.math",
                              "application/vnd.apple.pages",
                              "application/x-iwork-pages-sffpages",
                              "application/vnd.apple.keynote",
                              "application/x-iwork-keynote-sffkey",
                              "application/vnd.apple.numbers",
                              "application/x-iwork-numbers-sffnumbers"});
}

} // namespace

std::optional<FileTypeLookup::TypeClass>
MimeFileTypes::typeClass(std::string_view lowerCasedExtension) const {
    // Built once, on the first call; C++ makes that initialisation safe when several threads
    // arrive together.
    static const QMimeDatabase database;
    // The extension comes without its dot, so "iso" is looked up as "file.iso". The size is passed
    // along because a string_view need not end in a null character.
    const QString name =
        QStringLiteral("file.") +
        QString::fromUtf8(lowerCasedExtension.data(), static_cast<qsizetype>(lowerCasedExtension.size()));
    // MatchExtension makes Qt judge by the name alone. The default mode could also read the
    // contents of a real file called that in the working directory.
    const QMimeType type = database.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    // Qt answers an unknown name with its default type, application/octet-stream, rather than an
    // invalid one. Returning none keeps "not known" apart from TypeClass::data, which means a
    // known type that fits no other class.
    if (!type.isValid() || type.isDefault())
        return std::nullopt;
    // Asked first, so a type that descends from both a disk image and an archive format counts as
    // a disk image.
    if (inheritsAny(type, {"application/x-cd-image", "application/x-raw-disk-image",
                           "application/x-apple-diskimage"}))
        return TypeClass::diskImage;
    // Office and ebook formats are zip files underneath; they are documents, not archives.
    if (!isDocument(type) &&
        inheritsAny(type,
                    {"application/zip", "application/x-tar", "application/gzip", "application/x-bzip2",
                     "application/x-xz", "application/x-7z-compressed", "application/vnd.rar",
                     "application/x-rar", "application/zstd", "application/x-compress", "application/x-lzma",
                     "application/x-cpio", "application/x-archive", "application/x-lzip"}))
        return TypeClass::archive;
    // Video and image types share no parent type to inherit from, so they are told by the part of
    // the name before the slash. RealMedia is named under "application/" and has to be asked for
    // separately.
    const QString mime = type.name();
    if (mime.startsWith(QLatin1String("video/")) || inheritsAny(type, {"application/vnd.rn-realmedia"}))
        return TypeClass::video;
    // This must stay ahead of the document test: SVG is XML, which descends from plain text, so
    // "svg" would otherwise come back as a document.
    if (mime.startsWith(QLatin1String("image/")))
        return TypeClass::image;
    // A "docx" file ends up here: it inherits from zip, but the archive test skipped it as a
    // document, and its name starts with neither "video/" nor "image/".
    if (isDocument(type))
        return TypeClass::document;
    // Known types that passed no test land here, such as "mp3", whose type is audio/mpeg.
    return TypeClass::data;
}

} // namespace kelvarin
