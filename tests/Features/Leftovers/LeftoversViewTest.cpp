#include "Features/HUD/AppIconRegistry.h"
#include "Features/Leftovers/LeftoversSection.h"
#include "Features/Resources/Texts.h"
#include "Features/Settings/SettingsStore.h"
#include "tests/Features/Leftovers/LeftoversModelFixture.h"
#include "tests/QtSupport/DefaultsFile.h"

#include <QQuickItem>
#include <QSignalSpy>

namespace kelvarin {
namespace {

using test::runUntil;

// The section's values over a real model: what reaches the model from the tray and from "Keep",
// and how the shelf keeps its cards.
class LeftoversViewTest : public test::LeftoversModelFixture {
protected:
    LeftoversViewTest() { Texts::installLinuxWording(); }

    void show() {
        make();
        scan();
        follow();
        section.setModel(model.get());
    }
    std::vector<std::string> shownIDs() const {
        std::vector<std::string> found;
        for (const auto& one : model->shownReport().apps)
            found.push_back(one.identifier);
        return found;
    }

    LeftoversSection section;
};

// Only paths the tray moved since the section last looked reach the model: the tray forgetting
// its moves is no move, and a path seen before is not moved twice.
TEST_F(LeftoversViewTest, OnlyNewlyMovedPathsReachTheModel) {
    tree.file(".var/app/org.example.Big/x", 40'000);
    tree.file(".var/app/org.example.Small/x", 4'000);
    show();
    ASSERT_TRUE(review.watcher);

    review.moved = {app("org.example.Big")};
    review.watcher();
    runUntil([&] { return model->outcome().has_value(); });
    EXPECT_EQ(model->outcome()->identifier, "org.example.Big");
    EXPECT_EQ(shownIDs(), std::vector<std::string>{"org.example.Small"});

    review.moved.clear();
    review.watcher();
    QCoreApplication::processEvents();
    ASSERT_TRUE(model->outcome().has_value());
    EXPECT_EQ(model->outcome()->identifier, "org.example.Big");
    EXPECT_EQ(shownIDs(), std::vector<std::string>{"org.example.Small"});

    // Big again among the moves: only Small is new, so the outcome is Small's.
    review.moved = {app("org.example.Big"), app("org.example.Small")};
    review.watcher();
    runUntil([&] { return model->outcome() && model->outcome()->identifier == "org.example.Small"; });
    EXPECT_TRUE(shownIDs().empty());
}

// "Keep" stores the items' exact paths, which need not be text: here the home's own name is not
// valid UTF-8. The next refresh no longer shows the app.
TEST_F(LeftoversViewTest, KeepStoresTheExactBytesAndTheNextRefreshLeavesTheAppOut) {
    const std::string name = "h\xE9me";
    tree.file(name + "/.var/app/org.example.Kept/x", 4'000);
    tree.file(name + "/.var/app/org.example.Other/x", 4'000);
    home = FileSystemEnvironment::realPath(tree.path(name).string()).value();
    test::DefaultsFile file;
    SettingsStore settings(*file.defaults);
    show();
    model->setSelection("org.example.kept");
    section.keep = [&](const std::vector<std::string>& paths) {
        settings.addIgnoredFolders(paths);
        ignored = settings.ignoredFolders();
    };
    section.keepApp();

    EXPECT_EQ(settings.ignoredFolders().paths, std::vector<std::string>{app("org.example.Kept")});
    runUntil([&] { return shownIDs() == std::vector<std::string>{"org.example.Other"}; });
}

// A card checked or selected changes its own state only: no line of the shelf changes, so no card
// is made again.
TEST_F(LeftoversViewTest, ACardsStateChangesNoLine) {
    tree.file(".var/app/org.example.A/x", 40'000);
    tree.file(".var/app/org.example.B/x", 4'000);
    show();
    RowListModel* lines = section.shelfRows();
    ASSERT_EQ(lines->count(), 1);
    const QVariantList keys = lines->rows().at(0).values.at(3).toList();
    ASSERT_EQ(keys, (QVariantList{"org.example.a", "org.example.b"}));
    EXPECT_FALSE(section.cardOf("org.example.b").value("isChecked").toBool());

    QSignalSpy lineChanges(lines, &QAbstractItemModel::dataChanged);
    const int revision = section.cardRevision();
    model->setChecked({"org.example.b"});
    model->setSelection("org.example.b");
    EXPECT_TRUE(section.cardOf("org.example.b").value("isChecked").toBool());
    EXPECT_TRUE(section.cardOf("org.example.b").value("isSelected").toBool());
    EXPECT_FALSE(section.cardOf("org.example.a").value("isSelected").toBool());
    EXPECT_GT(section.cardRevision(), revision);
    EXPECT_EQ(lineChanges.count(), 0);
}

// The shelf makes cards only for the lines in view, and reads no icon on the main thread.
TEST_F(LeftoversViewTest, TwoThousandAppsMakeOnlyTheCardsInView) {
    for (int i = 0; i < 2000; ++i)
        tree.file(".var/app/org.example.App" + std::to_string(i) + "/x", 10);
    show();
    ASSERT_EQ(model->shownReport().gone().size(), 2000u);
    AppIconRegistry::mainThreadReads = 0;
    auto loaded = test::loadQmlText("import QtQuick\nimport Kelvarin.Leftovers\n"
                                    "LeftoverShelf { width: 900; height: 700 }\n",
                                    {{"section", QVariant::fromValue(&section)}});
    ASSERT_TRUE(loaded.object) << loaded.warningText().toStdString();
    loaded.settle();
    const auto made = test::itemsNamed(loaded.object.get(), "leftoverGoneCard").size();
    EXPECT_GT(made, 0u);
    EXPECT_LT(made, 60u);
    EXPECT_EQ(AppIconRegistry::mainThreadReads.load(), 0);
    EXPECT_TRUE(loaded.warnings().isEmpty()) << loaded.warningText().toStdString();
}

} // namespace
} // namespace kelvarin
