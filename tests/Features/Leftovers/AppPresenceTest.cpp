/*
 * Checks how data left behind by an app is judged: its app is installed, gone, or the answer is
 * unclear for a stated reason. Knowledge gathers the facts a test wants to be true and builds an
 * AppPresence from them, which then answers for single candidates or for a group. Missing facts
 * must lead to a doubt, not to "gone". RelatedApps is built from installed apps and uses the
 * payload of a same-developer doubt to name the app that raised it.
 */
#include "Features/Leftovers/AppPresence.h"
#include "Features/Leftovers/RelatedApps.h"

#include <gtest/gtest.h>

namespace kelvarin {
namespace {

using K = LeftoverDoubt::Kind;
using Answer = AppPresence::Answer;

// The name is what follows the last slash, so "/a/Editor" gives "Editor" and a ".desktop" ending
// stays. Without a slash, rfind gives npos, adding 1 wraps to 0, and the whole path becomes the
// name.
InstalledApp app(std::string path, std::string id, std::optional<std::string> team = std::nullopt,
                 std::vector<std::string> groups = {}) {
    InstalledApp made;
    made.path = std::move(path);
    made.name = made.path.substr(made.path.rfind('/') + 1);
    made.bundleID = std::move(id);
    made.signature.teamID = std::move(team);
    made.signature.appGroups = std::move(groups);
    return made;
}

// The defaults describe complete but empty knowledge: an empty list of ids was obtained and the
// disks are known. That differs from a listed of nullopt, where no list could be had, and it is
// what lets an unmatched id be judged gone.
struct Knowledge {
    std::vector<std::string> running;
    std::vector<InstalledApp> installed;
    std::optional<std::set<std::string>> listed = std::set<std::string>{};
    std::set<std::string> deployed;
    DiskApps disks{.connected = {}, .disconnected = {}, .isKnown = true};

    AppPresence build() const {
        // Two of the lambdas hold this, so they may be called only while this Knowledge lives; the
        // deployed ids are copied into theirs. build() returns a pair, of which the tests need
        // just the first part.
        return AppPresence::build(
                   running, installed, [this] { return listed; },
                   [deployed = deployed](std::string_view id) { return deployed.contains(std::string(id)); },
                   [this] { return disks; })
            .first;
    }
};

TEST(AppPresence, RulesAndDoubtsInTheirOrder) {
    Knowledge setup;
    setup.running = {"org.x.Running"};
    setup.installed = {
        app("/var/lib/flatpak/app/com.acme.New", "com.acme.New", "ABCDE12345", {"group.com.acme.Shared"}),
        app("/usr/share/applications/io.github.alice.A.desktop", "io.github.alice.A")};
    setup.listed = std::set<std::string>{"org.gnome.TextEditor"};
    setup.deployed = {"org.x.Deployed"};
    setup.disks.disconnected = {{"org.x.elsewhere", "Fedora Linux 40 (laptop)"}};
    const AppPresence presence = setup.build();
    struct Case {
        LeftoverCandidate candidate;
        Answer expected;
    };
    // Ids match whatever their case ("Org.X.Running" finds "org.x.Running"), but group names must
    // match exactly: "group.com.acme.shared" is not "group.com.acme.Shared" and ends as gone. A
    // shared team or developer prefix proves no installation, so it gives a doubt that carries the
    // matching team or prefix, such as "com.acme" for com.acme.Old.
    const Case cases[] = {
        {{"Org.X.Running", {}, {}}, Answer::installed()},
        {{"org.gnome.texteditor", {}, {}}, Answer::installed()},
        {{"org.x.Deployed", {}, {}}, Answer::installed()},
        {{"com.other.Thing", "group.com.acme.Shared", {}}, Answer::installed()},
        {{"com.other.Thing", "group.com.acme.shared", {}}, Answer::gone()},
        {{"com.vostrel.Bralvik", {}, {}}, Answer::installed()},
        {{"org.x.Elsewhere", {}, {}},
         Answer::unclear(LeftoverDoubt::of(K::otherDisk, "Fedora Linux 40 (laptop)"))},
        {{"com.zzz.Tool", "group.ABCDE12345.com.zzz", "ABCDE12345"},
         Answer::unclear(LeftoverDoubt::of(K::sameDeveloper, "ABCDE12345"))},
        {{"com.acme.Old", {}, {}}, Answer::unclear(LeftoverDoubt::of(K::sameDeveloper, "com.acme"))},
        {{"io.github.alice.B", {}, {}},
         Answer::unclear(LeftoverDoubt::of(K::sameDeveloper, "io.github.alice"))},
        {{"io.github.bob.C", {}, {}}, Answer::gone()},
        {{"org.example.Gone", {}, {}}, Answer::gone()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(presence.answer(c.candidate), c.expected) << c.candidate.identifier;
}

TEST(AppPresence, MissingKnowledgeIsNeverGone) {
    Knowledge setup;
    setup.listed = std::nullopt;
    EXPECT_EQ(setup.build().answer({"org.example.Gone", {}, {}}),
              Answer::unclear(LeftoverDoubt::of(K::spotlightUnavailable)));
    // The list of ids is still missing here, so both gaps exist at once and the doubt about the
    // disks is the one reported.
    setup.disks.isKnown = false;
    EXPECT_EQ(setup.build().answer({"org.example.Gone", {}, {}}),
              Answer::unclear(LeftoverDoubt::of(K::otherDisksUnknown)));
}

TEST(AppPresence, CombinedAnswer) {
    Knowledge setup;
    setup.running = {"org.x.Here"};
    setup.disks.disconnected = {{"org.x.away", "Archive"}};
    const AppPresence presence = setup.build();
    // No candidates at all means that nothing could be read, which is a doubt and not proof that
    // the app is gone.
    EXPECT_EQ(presence.combinedAnswer({}), Answer::unclear(LeftoverDoubt::of(K::unreadable)));
    // One unclear member outweighs one that is gone, so the group is unclear with that member's
    // doubt.
    EXPECT_EQ(presence.combinedAnswer({{"org.y.Gone", {}, {}}, {"org.x.Away", {}, {}}}),
              Answer::unclear(LeftoverDoubt::of(K::otherDisk, "Archive")));
    // An installed member settles the group even when an unclear one comes before it, so the
    // search can't stop at the first doubt.
    EXPECT_EQ(presence.combinedAnswer({{"org.x.Away", {}, {}}, {"org.x.Here", {}, {}}}), Answer::installed());
    EXPECT_EQ(presence.combinedAnswer({{"org.y.Gone", {}, {}}}), Answer::gone());
}

TEST(AppPresence, DeveloperPrefix) {
    // The prefix is normally the first two parts in lower case, with empty parts skipped:
    // ".com..example.app" gives "com.example". Under a code host it takes three parts. An id no
    // longer than the umbrella itself, such as "org.gnome", is returned as it is.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"com.Example.Mail", "com.example"},
        {"tool", "tool"},
        {".com..example.app", "com.example"},
        {"org.mozilla.firefox", "org.mozilla"},
        {"com.visualstudio.code", "com.visualstudio"},
        // A desktop project's own apps come from many hands: no developer.
        {"org.gnome.Maps", std::nullopt},
        {"org.gnome.Shell.Extensions", std::nullopt},
        {"org.KDE.kdenlive", std::nullopt},
        {"org.freedesktop.Piper", std::nullopt},
        {"org.gtk.Gtk3theme.Adwaita-dark", std::nullopt},
        {"com.apple.Safari", std::nullopt},
        {"org.gnome", "org.gnome"},
        // A code host's account is the developer.
        {"io.github.celluloid_player.Celluloid", "io.github.celluloid_player"},
        {"com.github.tchx84.Flatseal", "com.github.tchx84"},
        {"io.gitlab.librewolf-community", "io.gitlab.librewolf-community"},
        {"com.gitlab.newsflash.NewsFlash", "com.gitlab.newsflash"},
        {"page.codeberg.libre_menu_editor.LibreMenuEditor", "page.codeberg.libre_menu_editor"},
        {"org.codeberg.dnkl.foot", "org.codeberg.dnkl"},
        {"io.sourceforge.pysolfc.PySolFC", "io.sourceforge.pysolfc"},
        {"net.sourceforge.VMPK", "net.sourceforge.vmpk"},
        {"io.frama.tractor.carburetor", "io.frama.tractor"},
        {"io.github", "io.github"},
    };
    for (const auto& [id, prefix] : cases)
        EXPECT_EQ(AppPresence::developerPrefix(id), prefix) << id;
}

// One installed app of a large umbrella leaves the data of the others under it judged on its own.
TEST(AppPresence, UmbrellaPrefixesNameNoDeveloper) {
    Knowledge setup;
    setup.installed = {app("/var/lib/flatpak/app/org.gnome.Maps", "org.gnome.Maps"),
                       app("/var/lib/flatpak/app/org.kde.kdenlive", "org.kde.kdenlive"),
                       app("/var/lib/flatpak/app/io.github.celluloid_player.Celluloid",
                           "io.github.celluloid_player.Celluloid"),
                       app("/var/lib/flatpak/app/com.github.tchx84.Flatseal", "com.github.tchx84.Flatseal"),
                       app("/var/lib/flatpak/app/org.mozilla.firefox", "org.mozilla.firefox")};
    const AppPresence presence = setup.build();
    // org.gnome.Maps is installed, yet org.gnome.Weather is gone because that prefix counts as no
    // developer. org.mozilla.Thunderbird stays unclear, since org.mozilla does count and Firefox
    // is installed.
    const std::pair<const char*, Answer> cases[] = {
        {"org.gnome.Weather", Answer::gone()},
        {"org.kde.krita", Answer::gone()},
        {"io.github.seadve.Kooha", Answer::gone()},
        {"com.github.johnfactotum.Foliate", Answer::gone()},
        {"io.github.celluloid_player.Plugins",
         Answer::unclear(LeftoverDoubt::of(K::sameDeveloper, "io.github.celluloid_player"))},
        {"org.mozilla.Thunderbird", Answer::unclear(LeftoverDoubt::of(K::sameDeveloper, "org.mozilla"))},
    };
    for (const auto& [id, expected] : cases)
        EXPECT_EQ(presence.answer({id, {}, {}}), expected) << id;
    EXPECT_FALSE(presence.developers.contains("org.gnome"));
    EXPECT_FALSE(presence.developers.contains("io.github"));

    const auto related = RelatedApps::build(setup.installed);
    // RelatedApps has to leave umbrellas out as well, or it could offer an unrelated app as the
    // relative of another project's data.
    EXPECT_FALSE(related.byDeveloper.contains("org.gnome"));
    EXPECT_EQ(
        related.relatedApp("org.mozilla.Thunderbird", LeftoverDoubt::of(K::sameDeveloper, "org.mozilla")),
        "/var/lib/flatpak/app/org.mozilla.firefox");
}

TEST(RelatedApps, FindsTheOneRelatedApp) {
    const auto related = RelatedApps::build({
        app("/b/Editor", "com.example.editor"),
        app("/a/Editor", "com.example.editor"),
        app("/x/A", "io.github.alice.A"),
        app("/t/One", "com.one.One", "TEAM000001"),
        app("/t/Two", "com.two.Two", "TEAM000001"),
    });
    // Two copies share this id and "/a/Editor" wins although it was given second, so the order of
    // the input doesn't decide.
    EXPECT_EQ(related.byIdentifier.at("com.example.editor"), "/a/Editor");
    const auto same = [](std::string payload) {
        return LeftoverDoubt::of(K::sameDeveloper, std::move(payload));
    };
    EXPECT_EQ(related.relatedApp("com.example.editor.plugin", same("com.example")), "/a/Editor");
    EXPECT_EQ(related.relatedApp("io.github.alice.B", same("io.github.alice")), "/x/A");
    EXPECT_EQ(related.relatedApp("io.github.bob.C", same("io.github.bob")), std::nullopt);
    // Two different apps, One and Two, carry this team, so neither can be named as the related
    // one.
    EXPECT_EQ(related.relatedApp("com.z.Z", same("TEAM000001")), std::nullopt);
    // The same id found a relative above; with a doubt of another kind there is none to name.
    EXPECT_EQ(related.relatedApp("com.example.editor.plugin", LeftoverDoubt::of(K::otherDisk, "X")),
              std::nullopt);
    // The payload is matched without regard to case.
    EXPECT_EQ(related.relatedApp("com.x.Y", same("IO.GITHUB.ALICE")), "/x/A");
}

} // namespace
} // namespace kelvarin
