/*
 * Gathers a code signature's team, signer name and application groups by parsing the executable's
 * bytes, without checking that the signature is valid. CodeSignature::read resolves a path to one
 * executable, through BundleInfo for a folder, and passes it to readEmbeddedSignature. There
 * signatureBlob copies the signature out of the Mach-O file, and an index walk hands its parts to
 * teamIdentifier, PropertyList and signerSummary. Mach-O headers are read as little-endian, while
 * universal headers and the signature are big-endian. Sizes and offsets come from the file, so
 * each is checked against its container before use; a part that fails its checks leaves its field
 * absent.
 */
#include "FileSystemPrimitives/CodeSignature.h"

#include <fcntl.h>
#include <openssl/cms.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

#include "FileSystemPrimitives/BundleInfo.h"
#include "FileSystemPrimitives/PropertyList.h"
#include "FileSystemPrimitives/UniqueFd.h"

namespace kelvarin {
namespace {

// The executable's embedded signature is read directly: a Mach-O (thin, or the first slice of a
// universal file) whose code-signature load command points at a blob holding the code directory
// (team identifier), the entitlements (an XML property list) and the CMS signature
// (certificates).
constexpr std::uint32_t machMagic32 = 0xfeedface;
constexpr std::uint32_t machMagic64 = 0xfeedfacf;
constexpr std::uint32_t fatMagic = 0xcafebabe;
constexpr std::uint32_t fatMagic64 = 0xcafebabf;
constexpr std::uint32_t loadCodeSignature = 0x1d;
constexpr std::uint32_t superBlobMagic = 0xfade0cc0;
constexpr std::uint32_t codeDirectoryMagic = 0xfade0c02;
constexpr std::uint32_t entitlementsMagic = 0xfade7171;
constexpr std::uint32_t cmsMagic = 0xfade0b01;
constexpr std::uint32_t teamIDVersion = 0x20200;
// Caps on sizes the file declares, 1 MiB for load commands and 16 MiB for the signature: readAt
// alone would allow a buffer as large as the file.
constexpr std::uint32_t maximumCommandBytes = 1 << 20;
constexpr std::uint32_t maximumSignatureBytes = 16 << 20;
constexpr const char* appGroupsKey = "com.apple.security.application-groups";

// Each byte is widened before shifting, so a high first byte cannot overflow a signed int. Bytes
// fa de 0c c0 give 0xfade0cc0 on any host.
std::uint32_t bigEndian32(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

// Bytes cf fa ed fe give 0xfeedfacf, so a big-endian Mach-O file matches neither magic in
// signatureBlob and reads as unsigned.
std::uint32_t littleEndian32(const unsigned char* bytes) {
    return (std::uint32_t{bytes[3]} << 24) | (std::uint32_t{bytes[2]} << 16) |
           (std::uint32_t{bytes[1]} << 8) | std::uint32_t{bytes[0]};
}

std::uint64_t bigEndian64(const unsigned char* bytes) {
    return (std::uint64_t{bigEndian32(bytes)} << 32) | bigEndian32(bytes + 4);
}

// Fills `into` with exactly `length` bytes or returns false, in which case its contents must not
// be used.
bool readAt(int fd, std::string& into, std::uint64_t offset, std::size_t length) {
    // A size read from the file may name far more than the file holds: refuse it before making
    // the buffer, not after filling megabytes with zeros.
    struct stat facts {};
    if (::fstat(fd, &facts) != 0 || facts.st_size < 0)
        return false;
    const auto fileSize = static_cast<std::uint64_t>(facts.st_size);
    // Testing the offset first keeps the subtraction from wrapping, and no sum can overflow. In a
    // 100-byte file, offset 90 with length 20 fails because only 10 bytes remain.
    if (offset > fileSize || length > fileSize - offset)
        return false;
    into.resize(length);
    std::size_t filled = 0;
    while (filled < length) {
        const ssize_t got = retryOnInterrupt([&] {
            return ::pread(fd, into.data() + filled, length - filled, static_cast<off_t>(offset + filled));
        });
        // A short read just continues the loop; zero means the file shrank after fstat, and
        // stopping there avoids looping forever.
        if (got <= 0)
            return false;
        filled += static_cast<std::size_t>(got);
    }
    return true;
}

const unsigned char* bytesOf(const std::string& text) {
    return reinterpret_cast<const unsigned char*>(text.data());
}

// The embedded signature blob of a Mach-O file, or empty when it has none.
std::string signatureBlob(int fd) {
    std::string header;
    // 32 bytes cover every fixed offset used below: the 64-bit slice offset ends at byte 24, as
    // does the load-command size.
    if (!readAt(fd, header, 0, 32))
        return {};
    std::uint64_t slice = 0;
    const std::uint32_t outer = bigEndian32(bytesOf(header));
    if (outer == fatMagic || outer == fatMagic64) {
        // Every slice of a universal file carries the same team and entitlements.
        if (bigEndian32(bytesOf(header) + 4) == 0)
            return {};
        // Both slice record layouts start at byte 8 and keep their file offset 8 bytes in, at byte
        // 16; only its width differs, four bytes or eight.
        slice = outer == fatMagic ? bigEndian32(bytesOf(header) + 16) : bigEndian64(bytesOf(header) + 16);
        if (!readAt(fd, header, slice, 32))
            return {};
    }
    const std::uint32_t magic = littleEndian32(bytesOf(header));
    if (magic != machMagic32 && magic != machMagic64)
        return {};
    const std::uint32_t commandCount = littleEndian32(bytesOf(header) + 16);
    const std::uint32_t commandBytes = littleEndian32(bytesOf(header) + 20);
    if (commandBytes > maximumCommandBytes)
        return {};
    std::string commands;
    // Load commands follow the header, which is 32 bytes in a 64-bit file and 28 in a 32-bit one.
    if (!readAt(fd, commands, slice + (magic == machMagic64 ? 32 : 28), commandBytes))
        return {};

    std::size_t offset = 0;
    for (std::uint32_t i = 0; i < commandCount && offset + 8 <= commands.size(); ++i) {
        const std::uint32_t command = littleEndian32(bytesOf(commands) + offset);
        const std::uint32_t size = littleEndian32(bytesOf(commands) + offset + 4);
        // A size below 8 could not even hold the command's own two fields, and zero would never
        // advance the walk.
        if (size < 8 || offset + size > commands.size())
            return {};
        // The data offset and size sit at bytes 8 to 16 of the command, hence the minimum of 16.
        if (command == loadCodeSignature && size >= 16) {
            const std::uint32_t dataOffset = littleEndian32(bytesOf(commands) + offset + 8);
            const std::uint32_t dataSize = littleEndian32(bytesOf(commands) + offset + 12);
            if (dataSize < 12 || dataSize > maximumSignatureBytes)
                return {};
            std::string blob;
            // The data offset counts from the start of the slice, not of the universal file.
            if (!readAt(fd, blob, slice + dataOffset, dataSize))
                return {};
            return blob;
        }
        offset += size;
    }
    return {};
}

// Takes the whole code directory blob, magic included, since its offsets count from there. The
// team offset occupies bytes 48 to 52 and exists only from teamIDVersion on, so both size and
// version are tested before it is read.
std::optional<std::string> teamIdentifier(std::string_view directory) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(directory.data());
    if (directory.size() < 52 || bigEndian32(bytes + 8) < teamIDVersion)
        return std::nullopt;
    const std::uint32_t teamOffset = bigEndian32(bytes + 48);
    if (teamOffset == 0 || teamOffset >= directory.size())
        return std::nullopt;
    const std::string_view rest = directory.substr(teamOffset);
    // The terminator must lie inside the directory; otherwise the name would run on into
    // neighbouring data.
    const auto end = rest.find('\0');
    if (end == std::string_view::npos || end == 0)
        return std::nullopt;
    return std::string(rest.substr(0, end));
}

// The subject's common name of the certificate that made the signature, which is what the
// platform's subject summary gives for a signing certificate.
std::optional<std::string> signerSummary(std::string_view cms) {
    // d2i_CMS_ContentInfo advances the pointer it is given, so it gets this local one.
    const auto* der = reinterpret_cast<const unsigned char*>(cms.data());
    std::unique_ptr<CMS_ContentInfo, decltype(&CMS_ContentInfo_free)> info(
        d2i_CMS_ContentInfo(nullptr, &der, static_cast<long>(cms.size())), &CMS_ContentInfo_free);
    if (!info)
        return std::nullopt;
    STACK_OF(CMS_SignerInfo)* signers = CMS_get0_SignerInfos(info.get());
    // The get1 call returns a list with its own references, which must be freed; the signer list
    // from get0 belongs to `info`.
    STACK_OF(X509)* certificates = CMS_get1_certs(info.get());
    if (certificates == nullptr)
        return std::nullopt;
    const auto freeCertificates = [](STACK_OF(X509) * list) { sk_X509_pop_free(list, X509_free); };
    std::unique_ptr<STACK_OF(X509), decltype(freeCertificates)> owned(certificates, freeCertificates);

    X509* signer = nullptr;
    if (signers != nullptr && sk_CMS_SignerInfo_num(signers) > 0) {
        CMS_SignerInfo* first = sk_CMS_SignerInfo_value(signers, 0);
        for (int i = 0; i < sk_X509_num(certificates) && signer == nullptr; ++i) {
            // Zero means the certificate matches the identifier in the first signer's record. The
            // list may also hold issuer certificates in any order, so position alone does not
            // tell; the first certificate is only the fallback.
            if (CMS_SignerInfo_cert_cmp(first, sk_X509_value(certificates, i)) == 0) {
                signer = sk_X509_value(certificates, i);
            }
        }
    }
    if (signer == nullptr && sk_X509_num(certificates) > 0)
        signer = sk_X509_value(certificates, 0);
    if (signer == nullptr)
        return std::nullopt;
    X509_NAME* subject = X509_get_subject_name(signer);
    // Starting from -1 searches from the first entry, so the first common name wins when there are
    // several.
    const int index = X509_NAME_get_index_by_NID(subject, NID_commonName, -1);
    if (index < 0)
        return std::nullopt;
    const ASN1_STRING* value = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, index));
    unsigned char* utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, value);
    if (length < 0 || utf8 == nullptr)
        return std::nullopt;
    // OpenSSL allocated the UTF-8 buffer, so it is copied and then released with OPENSSL_free.
    std::string summary(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(length));
    OPENSSL_free(utf8);
    if (summary.empty())
        return std::nullopt;
    return summary;
}

// Fills in what it can find and leaves the other fields as they were; failure is not reported.
void readEmbeddedSignature(const std::string& executable, CodeSignature& signature) {
    // O_NONBLOCK keeps the open from waiting on a FIFO. The type is then checked on the
    // descriptor, because the path may name something else by now than when read() examined it.
    UniqueFd fd(retryOnInterrupt(
        [&] { return ::open(executable.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); }));
    struct stat facts {};
    if (!fd || ::fstat(fd.get(), &facts) != 0 || !S_ISREG(facts.st_mode))
        return;
    const std::string blob = signatureBlob(fd.get());
    if (blob.size() < 12 || bigEndian32(bytesOf(blob)) != superBlobMagic)
        return;
    // The smaller of the declared and actual lengths bounds everything below, which also leaves
    // out padding after the signature.
    const std::uint64_t length = std::min<std::uint64_t>(bigEndian32(bytesOf(blob) + 4), blob.size());
    const std::uint64_t count = bigEndian32(bytesOf(blob) + 8);
    // The index follows the 12-byte header with 8 bytes per entry. A length of 28 admits two
    // entries (20 and 28 fit, 36 does not), whatever count is declared.
    for (std::uint64_t i = 0; i < count && 12 + (i + 1) * 8 <= length; ++i) {
        const std::uint64_t offset = bigEndian32(bytesOf(blob) + 12 + i * 8 + 4);
        if (offset + 8 > length)
            continue;
        const std::uint32_t magic = bigEndian32(bytesOf(blob) + offset);
        const std::uint64_t size = bigEndian32(bytesOf(blob) + offset + 4);
        if (size < 8 || offset + size > length)
            continue;
        const std::string_view body(blob.data() + offset, size);
        // The first code directory that yields a team wins; one without a team lets a later one
        // supply it.
        if (magic == codeDirectoryMagic && !signature.teamID) {
            signature.teamID = teamIdentifier(body);
        } else if (magic == entitlementsMagic) {
            // The first 8 bytes are the blob's magic and size; the payload starts after them.
            if (const auto list = PropertyList::parse(body.substr(8))) {
                signature.appGroups = list->strings(appGroupsKey).value_or(std::vector<std::string>{});
            }
        } else if (magic == cmsMagic) {
            signature.certificateSummary = signerSummary(body.substr(8));
        }
    }
}

} // namespace

std::optional<CodeSignature> CodeSignature::read(std::string_view path) {
    // An embedded NUL would cut the path short in stat and examine a different file.
    if (path.empty() || path.find('\0') != std::string_view::npos)
        return std::nullopt;
    const std::string terminated(path);
    struct stat facts {};
    if (::stat(terminated.c_str(), &facts) != 0)
        return std::nullopt;
    std::string executable;
    if (S_ISDIR(facts.st_mode)) {
        const auto info = BundleInfo::read(path);
        if (!info)
            return std::nullopt;
        // The executable's name comes from the bundle: it must name a file inside Contents/MacOS.
        if (info->executable && !info->executable->empty() &&
            info->executable->find('/') == std::string::npos && *info->executable != "..") {
            executable = terminated + "/Contents/MacOS/" + *info->executable;
        }
    } else if (S_ISREG(facts.st_mode)) {
        executable = terminated;
    } else {
        return std::nullopt;
    }
    CodeSignature signature;
    // A bundle without a usable executable name still returns an empty signature rather than none.
    if (!executable.empty())
        readEmbeddedSignature(executable, signature);
    return signature;
}

} // namespace kelvarin
