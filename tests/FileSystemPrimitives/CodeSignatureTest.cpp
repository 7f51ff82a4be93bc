/*
 * Builds small signed executables byte by byte and checks which facts are read back from them. The
 * helpers nest: the certificate's signature, the entitlements and the code directory become blobs,
 * `signatureBlob` joins them behind an index, `machO` places the result behind a load command, and
 * `universal` wraps that once more. The first test expects team, signer and groups from both a
 * bundle and a bare binary. The second feeds in missing, cut off or contradictory data and expects
 * empty facts each time.
 */
#include "FileSystemPrimitives/CodeSignature.h"
#include "tests/Support/TempTree.h"

#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <gtest/gtest.h>

#include <string>

namespace kelvarin {
namespace {

constexpr const char* team = "ABCDE12345";
constexpr const char* signer = "Developer ID Application: Example Corp (ABCDE12345)";

// Signature blobs and the universal header store numbers with the high byte first, while the
// Mach-O header built here has the low byte first. Using the wrong helper yields a file that is
// not recognised.
void putBig(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xff));
}
void putLittle(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift <= 24; shift += 8)
        out.push_back(static_cast<char>((value >> shift) & 0xff));
}
std::string blob(std::uint32_t magic, std::string_view body) {
    std::string out;
    putBig(out, magic);
    // The stored length includes the 8 bytes of magic and length that come before the body.
    putBig(out, static_cast<std::uint32_t>(body.size() + 8));
    out.append(body);
    return out;
}

// A detached CMS signature by a self-made certificate named like a signing certificate.
std::string cmsSignature() {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
    X509_set_pubkey(certificate, key);
    // Points into the certificate, which keeps ownership, so it is not freed below.
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(signer), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(name, "OU", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(team), -1,
                               -1, 0);
    // Subject and issuer are the same name, which makes the certificate self-issued. Signing has
    // to come last, because it covers the fields set before it.
    X509_set_issuer_name(certificate, name);
    X509_sign(certificate, key, EVP_sha256());
    BIO* data = BIO_new_mem_buf("code directory", -1);
    // Signs a short fixed text and not the directory blob. The fixture thus serves for reading the
    // certificate's names, not for checking the signature against the code.
    CMS_ContentInfo* cms = CMS_sign(certificate, key, nullptr, data, CMS_DETACHED | CMS_BINARY);
    unsigned char* der = nullptr;
    const int length = i2d_CMS_ContentInfo(cms, &der);
    // The encoder returns a negative length on failure, which becomes an empty string here instead
    // of a huge size.
    std::string out(reinterpret_cast<const char*>(der), static_cast<std::size_t>(length > 0 ? length : 0));
    OPENSSL_free(der);
    CMS_ContentInfo_free(cms);
    BIO_free(data);
    X509_free(certificate);
    EVP_PKEY_free(key);
    return out;
}

std::string signatureBlob() {
    std::string directory; // the fixed part of a code directory, version 0x20400
    putBig(directory, 0x20400);
    directory.append(36, '\0');
    putBig(directory, 88); // team offset, counted from the blob's start
    // So far the body has 4 + 36 + 4 = 44 bytes, so 88 - 8 - 44 = 36 more bring it to 80. With the
    // 8-byte blob header in front, the team then starts at byte 88, as the offset says.
    directory.append(88 - 8 - directory.size(), '\0');
    directory.append(team);
    directory.push_back('\0');
    const std::string entitlements = blob(0xfade7171, R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>com.apple.security.application-groups</key>
<array><string>ABCDE12345.group.one</string><string>ABCDE12345.group.two</string></array>
</dict></plist>)");
    const std::string parts[] = {blob(0xfade0c02, directory), entitlements, blob(0xfade0b01, cmsSignature())};
    const std::uint32_t types[] = {0, 5, 0x10000};
    std::string index;
    // The first part follows the 12-byte header and three index entries of 8 bytes, at byte 36.
    // Each further offset adds the size of the part before it, and the final value is the length
    // of the whole blob.
    std::uint32_t offset = 12 + 3 * 8;
    for (int i = 0; i < 3; ++i) {
        putBig(index, types[i]);
        putBig(index, offset);
        offset += static_cast<std::uint32_t>(parts[i].size());
    }
    std::string super;
    putBig(super, 0xfade0cc0);
    putBig(super, offset);
    putBig(super, 3);
    super += index + parts[0] + parts[1] + parts[2];
    return super;
}

// A 64-bit Mach-O whose only load command points at `signature` (none: no command at all).
std::string machO(const std::string& signature, std::uint32_t signatureOffset = 4096) {
    std::string out;
    putLittle(out, 0xfeedfacf);
    putLittle(out, 0x01000007);
    putLittle(out, 3);
    putLittle(out, 2);
    putLittle(out, signature.empty() ? 0 : 1);
    putLittle(out, signature.empty() ? 0 : 16);
    putLittle(out, 0);
    putLittle(out, 0);
    if (signature.empty())
        return out;
    putLittle(out, 0x1d);
    putLittle(out, 16);
    putLittle(out, signatureOffset);
    putLittle(out, static_cast<std::uint32_t>(signature.size()));
    // The padding always ends at byte 4096. Another `signatureOffset` changes only what the load
    // command claims, not where the signature lies.
    out.resize(4096, '\0');
    return out + signature;
}

std::string universal(const std::string& slice) {
    std::string out;
    putBig(out, 0xcafebabe);
    putBig(out, 1);
    putBig(out, 0x01000007);
    putBig(out, 3);
    // The slice starts here, and offsets inside it count from its own start. Its signature at 4096
    // is therefore at byte 12,288 of the whole file, and a reader that forgets to add the slice
    // offset misses it.
    putBig(out, 8192);
    putBig(out, static_cast<std::uint32_t>(slice.size()));
    putBig(out, 12);
    out.resize(8192, '\0');
    return out + slice;
}

std::string bundleInfo(std::string_view executable) {
    return R"(<?xml version="1.0"?><plist version="1.0"><dict><key>CFBundleIdentifier</key><string>com.example.app</string>
<key>CFBundleExecutable</key><string>)" +
           std::string(executable) + "</string></dict></plist>";
}

TEST(CodeSignature, ReadsTeamSignerAndGroupsFromTheEmbeddedSignature) {
    test::TempTree tree;
    const std::string signature = signatureBlob();
    tree.text("Signed.app/Contents/Info.plist", bundleInfo("Signed"));
    tree.text("Signed.app/Contents/MacOS/Signed", machO(signature));
    const auto universalBinary = tree.text("universal", universal(machO(signature)));

    // Groups are expected in the order of the entitlements list.
    const CodeSignature expected{team, signer, {"ABCDE12345.group.one", "ABCDE12345.group.two"}};
    EXPECT_EQ(CodeSignature::read(tree.path("Signed.app").string()), expected);
    EXPECT_EQ(CodeSignature::read(universalBinary.string()), expected);
}

TEST(CodeSignature, UnsignedOrDamagedExecutablesHaveNoFacts) {
    test::TempTree tree;
    const std::string signature = signatureBlob();
    std::string wrongCount = signature;
    // Byte 8 is the high byte of the part count, which `putBig` wrote after the magic and the
    // length.
    wrongCount[8] = '\x7f'; // claims millions of parts
    struct Case {
        const char* what;
        std::string executable;
    };
    // Cutting at 4200 leaves 104 bytes of signature behind a command that promises all of them.
    // The offset 0xfffffff0 plus the signature's size wraps round in 32 bits, so a careless end
    // check would accept it. The 40-byte piece holds the header, the index and just 4 bytes of the
    // first part.
    const Case cases[] = {
        {"no signature", machO("")},
        {"a signature past the end", machO(signature).substr(0, 4200)},
        {"a signature offset beyond the file", machO(signature, 0xfffffff0)},
        {"a part count beyond the blob", machO(wrongCount.substr(0, 40))},
        {"not a Mach-O", "#!/bin/sh\necho hi\n"},
        {"an empty file", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tree.text("App.app/Contents/Info.plist", bundleInfo("App"));
        tree.text("App.app/Contents/MacOS/App", c.executable);
        EXPECT_EQ(CodeSignature::read(tree.path("App.app").string()), CodeSignature{});
    }
    tree.text("Escape.app/Contents/Info.plist", bundleInfo("../../universal"));
    EXPECT_EQ(CodeSignature::read(tree.path("Escape.app").string()), CodeSignature{});
    // Opening a pipe for reading normally waits for a writer, and there is none here, so a reader
    // that did so would hang instead of returning empty facts.
    tree.fifo("Pipe.app/Contents/MacOS/Pipe");
    tree.text("Pipe.app/Contents/Info.plist", bundleInfo("Pipe"));
    EXPECT_EQ(CodeSignature::read(tree.path("Pipe.app").string()), CodeSignature{});
}

} // namespace
} // namespace kelvarin
