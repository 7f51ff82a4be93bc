/*
 * Drives the Linux update component through AppUpdater against a loopback HTTP server, then checks
 * the offers made, the requests sent and the program file on disk. Each fixture has its own key
 * pair, server, settings and temporary program folder. A test publishes a signed feed, starts the
 * updater and moves it on with repeated user steps: the first looks for an offer, the second
 * downloads it, and the third asks about relaunching. The program file is replaced when
 * finishAfterQuit runs, so tests read its text before and after that call. Tests of failures
 * change an option or a server route before the step that meets it.
 */
#include "Features/Updates/LinuxUpdateComponent.h"
#include "Features/Updates/AppUpdater.h"
#include "LocalHttpServer.h"
#include "UpdatesTestSupport.h"
#include "tests/QtSupport/DefaultsFile.h"
#include "tests/QtSupport/QtTestApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTest>

#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

namespace kelvarin {
namespace {

using Kind = UpdateActivity::Kind;

// An Ed25519 key pair made for the test.
class SigningKey {
public:
    // EVP_PKEY_keygen allocates the key because key_ starts as null. The context serves only the
    // generation and is freed at once, while the key lives until the destructor.
    SigningKey() {
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(context);
        EVP_PKEY_keygen(context, &key_);
        EVP_PKEY_CTX_free(context);
    }
    ~SigningKey() { EVP_PKEY_free(key_); }
    // Gives the raw 32 bytes of the Ed25519 public key, without any DER or PEM wrapping, which is
    // the form the component's options take. The size argument carries the buffer's capacity in
    // and the written length out.
    QByteArray publicKey() const {
        QByteArray raw(32, '\0');
        std::size_t size = 32;
        EVP_PKEY_get_raw_public_key(key_, reinterpret_cast<unsigned char*>(raw.data()), &size);
        return raw;
    }
    // Signs the message in a single call and returns the text that is served as the feed's
    // signature file. The 64 raw bytes become 88 base64 characters, followed by a line end.
    QByteArray signatureText(const QByteArray& message) const {
        QByteArray signature(64, '\0');
        std::size_t size = 64;
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        // Ed25519 hashes internally, so the digest argument must be null, and the whole message
        // goes to EVP_DigestSign at once instead of through update calls.
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key_);
        EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &size,
                       reinterpret_cast<const unsigned char*>(message.constData()), message.size());
        EVP_MD_CTX_free(context);
        return signature.toBase64() + "\n";
    }

private:
    EVP_PKEY* key_ = nullptr;
};

// The body served as the download, 25 bytes long. Release takes its default length and digest from
// it, so changing this text keeps those defaults in agreement.
const QByteArray newProgram = "#!/bin/sh\necho new build\n";

// One feed entry. The defaults describe a release that gets offered: build 8 is above the
// fixture's 7, the architecture matches, and length and digest fit newProgram. A test overrides a
// single field to make just that one wrong.
struct Release {
    QByteArray version = "2.0";
    qint64 build = 8;
    QByteArray arch = "x86_64";
    QByteArray path = "/kelvarin-2.0";
    qint64 length = newProgram.size();
    QByteArray sha256 = QCryptographicHash::hash(newProgram, QCryptographicHash::Sha256).toHex();
};

// Member order matters here, since members are built from top to bottom and destroyed in reverse.
// The updater goes first at the end, while the server, the settings and the temporary tree it was
// given still exist.
struct ComponentFixture {
    // The application first: the server's socket needs its event loop.
    QApplication& application = test::testApplication();
    test::TempTree tree;
    test::DefaultsFile defaults;
    test::LocalHttpServer server;
    SigningKey key;
    std::filesystem::path program;
    // The owner the component is told to expect. It must match the owner of the program and its
    // folder, so it changes together with the chown calls in the constructor.
    uid_t user = ::geteuid();
    // Points into the object handed to the updater and owns nothing. It is null until start has
    // run the factory, so it may be used only after that and while the updater lives.
    LinuxUpdateComponent* component = nullptr;
    std::unique_ptr<AppUpdater> updater;

    ComponentFixture() {
        // The folder holds the program and nothing else, which lets filesInFolder show whether a
        // download was left beside it. Mode 0755 keeps others from writing there, as the component
        // requires.
        tree.folder("app", 0755);
        program = tree.text("app/kelvarin", "old program");
        ::chmod(program.c_str(), 0755);
        // Tests run as root in CI; the copy must belong to an ordinary user.
        if (user == 0) {
            // Program and folder change hands together, because the component checks the owner of
            // both.
            user = test::unprivilegedUid();
            ::chown(program.c_str(), user, test::unprivilegedGid());
            ::chown(program.parent_path().c_str(), user, test::unprivilegedGid());
        }
    }

    // Describes an installed build 7, so a release needs build 8 or higher to be offered. The
    // time-outs of 5 seconds are half of the 10 seconds userStep waits. Loopback HTTP has to be
    // admitted because the test server speaks no TLS.
    LinuxUpdateComponent::Options options() {
        return {.feed = server.url("/feed.json"),
                .publicKey = key.publicKey(),
                .program = program,
                .user = user,
                .architecture = "x86_64",
                .build = 7,
                .version = "1.0",
                .defaults = defaults.defaults.get(),
                .maxFeedBytes = 64 * 1024,
                .maxDownloadBytes = 1024 * 1024,
                .stallTimeoutMs = 5000,
                .feedTimeoutMs = 5000,
                .downloadTimeoutMs = 5000,
                .admitsLoopbackHttp = true};
    }

    // Starts an updater whose factory builds the real component from the given options. The
    // factory ignores the configuration it receives, so the feed that is fetched is the one in the
    // options.
    void start(LinuxUpdateComponent::Options given) {
        updater = std::make_unique<AppUpdater>(
            [this, given](const UpdateConfiguration&,
                          UpdaterDelegate& delegate) -> std::unique_ptr<UpdateComponent> {
                // The plain pointer is taken before ownership leaves with the return value. If
                // make gives null, component becomes null as well.
                auto made = LinuxUpdateComponent::make(given, delegate);
                component = made.get();
                return made;
            });
        // This configuration only has to be usable, with an https feed and a valid key, or the
        // updater would never call the factory. Nothing is fetched from its address.
        updater->start({.feed = "https://updates.example.org/feed.json",
                        .publicKey = QString::fromLatin1(key.publicKey().toBase64()),
                        .verifiesBeforeExtraction = true});
    }
    void start() { start(options()); }

    // Sets the three routes of an update: the feed, its signature and the program. The JSON is
    // joined by hand without escaping, so field values must not contain quotes or backslashes. A
    // test that wants another answer for one of these paths must set it after this call, which
    // overwrites them.
    void publish(const QList<Release>& releases, std::optional<QByteArray> signature = {}) {
        QByteArray feed = "{\"releases\": [";
        for (qsizetype i = 0; i < releases.size(); ++i) {
            const Release& r = releases[i];
            // The comma goes before every entry but the first. The explicit QByteArray is needed
            // because two plain character pointers cannot be added.
            feed += (i ? "," : "") + QByteArray("{\"version\":\"") + r.version +
                    "\",\"build\":" + QByteArray::number(r.build) + ",\"arch\":\"" + r.arch +
                    "\",\"url\":\"" + server.url(QString::fromLatin1(r.path)).toEncoded() +
                    "\",\"length\":" + QByteArray::number(r.length) + ",\"sha256\":\"" + r.sha256 + "\"}";
        }
        feed += "]}";
        server.answer("/feed.json", {.status = 200, .body = feed});
        // The signature covers exactly the bytes that are served, so a test that serves another
        // feed body has to sign that body too. A given signature takes the place of the right one.
        server.answer("/feed.json.sig", {.status = 200, .body = signature.value_or(key.signatureText(feed))});
        server.answer("/kelvarin-2.0", {.status = 200, .body = newProgram});
    }

    // Runs a user's check (or the next step of an offer) until the component rests.
    void userStep() {
        // The same call means check, download or ask, depending on how far the updater has come.
        updater->checkForUpdates();
        // Waiting runs the event loop, which the server needs in order to answer. A time-out ends
        // only this helper, not the calling test, which then goes on to its own checks.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !component->isBusy(); }, 10'000));
    }
    // Reads the file anew at each call, so it shows what is on disk at that moment. A file that
    // cannot be opened reads as empty text.
    std::string programText() const {
        std::ifstream in(program);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Counts every entry, hidden ones included, but not the dot entries. One means that the
    // program stands alone.
    std::size_t filesInFolder() const {
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(program.parent_path()),
                          std::filesystem::directory_iterator()));
    }
};

TEST(LinuxUpdateComponent, GoodFeedOffersThenDownloadsOnInstallAndReplacesTheProgramAtQuit) {
    ComponentFixture f;
    // Only the first entry qualifies. Version 1.5 has the installed build 7, and 3.0 has the
    // highest build, 9, but is for another architecture, so the highest number alone must not win.
    f.publish({Release{}, Release{.version = "1.5", .build = 7},
               Release{.version = "3.0", .build = 9, .arch = "aarch64"}});
    f.start();
    ASSERT_TRUE(f.updater->isRunning());

    f.userStep();
    // The false says that the update is known but not yet downloaded. The next step turns it to
    // true.
    EXPECT_EQ(f.updater->state(), (UpdateState{.offer = UpdateOffer{"2.0", false}}));
    EXPECT_EQ(f.server.count("/kelvarin-2.0"), 0); // nothing downloaded without the user's Install
    EXPECT_TRUE(f.updater->lastCheck().has_value());
    // Requests are kept in order of arrival, so the first is the feed. The reference points into
    // the server's list and is read before the next step can add to it.
    const auto& feedRequest = f.server.requests().front();
    // The version is the installed one from the options, not the offered 2.0.
    EXPECT_EQ(feedRequest.headers.value("user-agent"), "KELVARIN/1.0");
    EXPECT_EQ(feedRequest.headers.value("accept-language"), "en");
    EXPECT_FALSE(feedRequest.headers.contains("cookie"));

    f.userStep(); // the pill's Update: the user's consent
    EXPECT_EQ(f.updater->state(), (UpdateState{.offer = UpdateOffer{"2.0", true}}));
    EXPECT_EQ(f.server.count("/kelvarin-2.0"), 1);
    // The download waits apart from the program, which stays as it was until the application ends.
    EXPECT_EQ(f.programText(), "old program");

    f.updater->finishAfterQuit();
    EXPECT_EQ(f.programText(), newProgram.toStdString());
    EXPECT_EQ(f.filesInFolder(), 1u); // the private download became the program
    struct stat facts {};
    ASSERT_EQ(::stat(f.program.c_str(), &facts), 0);
    // The new file must be executable like the old one. The mask drops the file type bits from
    // st_mode.
    EXPECT_EQ(facts.st_mode & 0777, 0755);
    // Once the program is replaced, nothing remains to be installed.
    EXPECT_FALSE(f.component->installOnQuit());
}

// With the update downloaded, the user's next step asks before anything quits; only "Relaunch"
// quits, through the application's orderly quit, and the program is replaced only once the loop
// has ended.
TEST(LinuxUpdateComponent, ADownloadedUpdateAsksBeforeItQuits) {
    ComponentFixture f;
    f.publish({Release{}});
    int quits = 0;
    auto options = f.options();
    // Counts requests to quit instead of ending the test process.
    options.quit = [&] { ++quits; };
    f.start(options);
    f.userStep(); // offered
    f.userStep(); // downloaded
    ASSERT_EQ(f.updater->state(), (UpdateState{.offer = UpdateOffer{"2.0", true}}));
    // Made after the offer and the download, so it counts changes of the question alone.
    QSignalSpy asked(f.updater.get(), &AppUpdater::relaunchQuestionChanged);

    f.userStep();
    EXPECT_TRUE(f.updater->isAskingToRelaunch());
    EXPECT_EQ(quits, 0);
    f.updater->answerRelaunch(false); // Later
    EXPECT_FALSE(f.updater->isAskingToRelaunch());
    EXPECT_EQ(quits, 0);
    EXPECT_FALSE(f.component->relaunchRequested());
    EXPECT_EQ(f.programText(), "old program");

    f.userStep(); // asked again
    EXPECT_TRUE(f.updater->isAskingToRelaunch());
    f.updater->answerRelaunch(true);
    f.updater->answerRelaunch(true); // a second answer changes nothing
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(f.component->relaunchRequested());
    // Asked, answered with Later, asked again and answered with Relaunch make four changes. The
    // repeated answer adds none.
    EXPECT_EQ(asked.count(), 4);
    EXPECT_EQ(f.programText(), "old program"); // nothing replaced while the loop runs
    // Asking a second time uses the file that is already there and does not download it again.
    EXPECT_EQ(f.server.count("/kelvarin-2.0"), 1);
}

// Separates two outcomes that both leave no offer: a feed whose signature is missing or does not
// hold ends as failed, while a well signed feed without a suitable release ends as idle.
TEST(LinuxUpdateComponent, FeedsThatOfferNothing) {
    struct Case {
        const char* name;
        QList<Release> releases;
        std::optional<QByteArray> signature; // none: signed with the test's key
        bool sigMissing = false;
        Kind activity;
    };
    // The first signature is well formed but comes from another key and covers another text. Build
    // 7 equals the installed one and is not newer. A digest of three characters rules out its
    // entry without making the whole check fail.
    const Case cases[] = {
        {.name = "bad signature",
         .releases = {Release{}},
         .signature = SigningKey().signatureText("{\"releases\": []}"),
         .activity = Kind::failed},
        {.name = "signature not base64",
         .releases = {Release{}},
         .signature = QByteArray("not a signature"),
         .activity = Kind::failed},
        {.name = "missing signature", .releases = {Release{}}, .sigMissing = true, .activity = Kind::failed},
        {.name = "same build", .releases = {Release{.build = 7}}, .activity = Kind::idle},
        {.name = "older build", .releases = {Release{.build = 3}}, .activity = Kind::idle},
        {.name = "other architecture", .releases = {Release{.arch = "aarch64"}}, .activity = Kind::idle},
        {.name = "malformed digest", .releases = {Release{.sha256 = "abc"}}, .activity = Kind::idle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComponentFixture f;
        f.publish(c.releases, c.signature);
        if (c.sigMissing)
            f.server.answer("/feed.json.sig", {.status = 404, .body = "no"});
        f.start();
        f.userStep();
        EXPECT_EQ(f.updater->state().activity.kind, c.activity);
        EXPECT_FALSE(f.updater->state().offer.has_value());
        // Whatever kept the release from being offered, the program itself must not have been
        // requested.
        EXPECT_EQ(f.server.count("/kelvarin-2.0"), 0);
    }
}

// Each release here is good enough to be offered, so the first step succeeds and the fault appears
// only in the second, when the download is compared with what the feed declared.
TEST(LinuxUpdateComponent, DownloadsThatFailKeepTheProgram) {
    struct Case {
        const char* name;
        Release release;
        test::LocalHttpServer::Response download;
    };
    // The first digest has the right form, 64 hex digits, but fits no such body. The 25 bytes of
    // newProgram are too many for a declared 10 and too few for a declared 30. Without a
    // Content-Length, the excess can be noticed only while the bytes arrive.
    const Case cases[] = {
        {.name = "digest mismatch",
         .release = {.sha256 = QByteArray(64, 'a')},
         .download = {.status = 200, .body = newProgram}},
        {.name = "more than declared",
         .release = {.length = 10},
         .download = {.status = 200, .body = newProgram}},
        {.name = "more than declared, length not announced",
         .release = {.length = 10},
         .download = {.status = 200, .body = newProgram, .declareLength = false}},
        {.name = "shorter than declared",
         .release = {.length = newProgram.size() + 5},
         .download = {.status = 200, .body = newProgram}},
        {.name = "server error", .release = {}, .download = {.status = 500, .body = "no"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComponentFixture f;
        f.publish({c.release});
        // Comes after publish, which has just set this path to the good program.
        f.server.answer("/kelvarin-2.0", c.download);
        f.start();
        f.userStep();
        ASSERT_EQ(f.updater->state().offer, (UpdateOffer{"2.0", false}));
        f.userStep();
        EXPECT_EQ(f.updater->state().activity.kind, Kind::failed);
        // The failure does not withdraw the offer, which still counts as not downloaded.
        EXPECT_EQ(f.updater->state().offer, (UpdateOffer{"2.0", false}));
        EXPECT_FALSE(f.component->installOnQuit());
        EXPECT_EQ(f.programText(), "old program");
        EXPECT_EQ(f.filesInFolder(), 1u); // the partial download is gone
    }
}

TEST(LinuxUpdateComponent, AnErrorsBodyIsNeverWaitedForNorKept) {
    // An error page of unannounced length that the server is still sending: the request ends at
    // its status, long before any time-out, instead of buffering the body.
    ComponentFixture f;
    f.publish({Release{}});
    f.server.answer(
        "/feed.json",
        {.status = 404, .body = QByteArray(256 * 1024, 'x'), .declareLength = false, .hold = true});
    auto options = f.options();
    // Ten minutes is far beyond the 10 seconds userStep waits, so a time-out cannot be what ends
    // the request in a passing run.
    options.stallTimeoutMs = 600'000;
    options.feedTimeoutMs = 600'000;
    f.start(options);
    f.userStep();
    EXPECT_EQ(f.updater->state().activity.kind, Kind::failed);
    EXPECT_FALSE(f.updater->state().offer.has_value());
}

TEST(LinuxUpdateComponent, RedirectsOnlyToSecureAddresses) {
    ComponentFixture f;
    f.publish({Release{}});
    // Plain HTTP to a host that is not loopback must be refused even though admitsLoopbackHttp is
    // set.
    f.server.redirect("/feed.json", QUrl("http://192.0.2.1/feed.json"));
    f.start();
    f.userStep();
    EXPECT_EQ(f.updater->state().activity.kind, Kind::failed);
    // The feed was asked for once, so the refused redirect led to no second try.
    EXPECT_EQ(f.server.count("/feed.json"), 1);

    // A loopback redirect (admitted only for the test server) is followed.
    ComponentFixture g;
    g.publish({Release{}});
    g.start();
    // An empty feed that is properly signed gives idle, whereas a failed redirect or signature
    // would give failed. The idle state below therefore shows that the moved feed was fetched and
    // accepted.
    const QByteArray feed = "{\"releases\": []}";
    g.server.answer("/moved.json", {.status = 200, .body = feed});
    g.server.redirect("/feed.json", g.server.url("/moved.json"));
    // The signature is still served beside the original feed address, but it has to cover the body
    // that the redirect leads to.
    g.server.answer("/feed.json.sig", {.status = 200, .body = g.key.signatureText(feed)});
    g.userStep();
    EXPECT_EQ(g.updater->state().activity.kind, Kind::idle);
    EXPECT_EQ(g.server.count("/moved.json"), 1);
}

// A background check stops at the offer when automatic downloads are off. When they are on, it
// downloads before it rests, and the offer is then marked as downloaded.
TEST(LinuxUpdateComponent, ScheduledChecksDownloadOnlyWithAutomaticDownloads) {
    for (const bool automatic : {false, true}) {
        SCOPED_TRACE(automatic);
        ComponentFixture f;
        f.publish({Release{}});
        f.start();
        f.updater->setDownloadsAutomatically(automatic);
        // Called on the component itself, in place of the schedule, so that no user's action is
        // involved.
        f.component->checkInBackground();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !f.component->isBusy(); }, 10'000));
        EXPECT_EQ(f.server.count("/kelvarin-2.0"), automatic ? 1 : 0);
        EXPECT_EQ(f.updater->state().offer, (UpdateOffer{"2.0", automatic}));
        EXPECT_EQ(f.updater->state().activity.kind, Kind::idle);
    }
}

// Each case spoils one condition, in the options or on disk, and expects the updater to stay off
// and to log the reason.
TEST(LinuxUpdateComponent, StaysOffForCopiesItMustNotReplace) {
    struct Case {
        const char* name;
        std::function<void(ComponentFixture&, LinuxUpdateComponent::Options&)> change;
        const char* line;
    };
    const Case cases[] = {
        {.name = "program not the user's",
         .change = [](ComponentFixture&, LinuxUpdateComponent::Options& o) { o.user += 1; },
         .line = "the program does not belong to the user"},
        {.name = "folder writable by others",
         .change = [](ComponentFixture& f,
                      LinuxUpdateComponent::Options&) { ::chmod(f.program.parent_path().c_str(), 0777); },
         .line = "the program's folder does not belong to the user"},
        {.name = "root",
         .change = [](ComponentFixture&, LinuxUpdateComponent::Options& o) { o.user = 0; },
         .line = "running as root"},
        {.name = "system prefix",
         .change = [](ComponentFixture&,
                      LinuxUpdateComponent::Options& o) { o.program = "/usr/bin/kelvarin"; },
         .line = "installed under a system prefix"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComponentFixture f;
        auto options = f.options();
        // The change has to come before start, because the component is made from these options
        // there.
        c.change(f, options);
        // Begins right before start, so the exact comparison below sees the lines written from
        // here on and nothing from the fixture's setup.
        test::LogCapture log;
        f.start(options);
        EXPECT_FALSE(f.updater->isRunning());
        EXPECT_EQ(log.taken(),
                  QStringList{QStringLiteral("info|kelvarin.updates|Updates are off: ") + c.line});
        // Called directly and not through userStep, which reads component and so needs one to have
        // been made.
        f.updater->checkForUpdates();
        EXPECT_TRUE(f.server.requests().isEmpty());
    }
}

} // namespace
} // namespace kelvarin
