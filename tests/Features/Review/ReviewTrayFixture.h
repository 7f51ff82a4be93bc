#pragma once

#include "Cleanup/ReviewItem.h"
#include "Features/Review/ReviewStore.h"
#include "Rules/CleanupRule.h"
#include "tests/Support/TempTree.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kelvarin::test {

// Two file names that read alike as text: one not UTF-8, one holding U+FFFD where the other's bad
// bytes are.
inline const std::vector<std::string> namesReadingAlike = {"bad\xff\xfename.bin", "bad\uFFFD\uFFFDname.bin"};

// Whether each item is ticked in the store, in the items' order.
inline std::vector<bool> ticked(const ReviewStore& store, const std::vector<ReviewItem>& items) {
    std::vector<bool> out;
    for (const ReviewItem& item : items)
        out.push_back(store.isSelected(QString::fromStdString(item.id.text())));
    return out;
}

// Fills the process's Review store with a small list: three caches that go to the Trash and one
// container removed by its tool's own command. The store saves nothing (preview mode) and its
// history lives in a temporary folder.
inline ReviewStore& fixtureReviewStore() {
    static const bool isolated = [] {
        // A tree of the program's own, removed with it: never a folder other runs or users share.
        static const test::TempTree tree;
        const std::filesystem::path home = tree.root();
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
        setenv("XCODE_RUNNING_FOR_PREVIEWS", "1", 1);
        return true;
    }();
    (void)isolated;
    ReviewStore& store = ReviewStore::shared();
    std::vector<Uuid> ids;
    for (const ReviewItem& item : store.list().items)
        ids.push_back(item.id);
    store.remove(ids);
    store.setPhase(ReviewPhase{ReviewPhase::Editing{}});
    store.setFreeing(std::nullopt);
    store.setDetailGroupID(std::nullopt);
    store.setKeptSince(std::nullopt);
    store.setLaunchNote(std::nullopt);
    store.setPolicyNote(std::nullopt);
    store.setNotSaved(false);

    CleanupRule cache;
    cache.id = "fixture.cache";
    cache.risk = Risk::low;
    cache.action = RuleAction::moveToTrash;
    CleanupRule tool;
    tool.id = "fixture.tool";
    tool.risk = Risk::review;
    tool.action = RuleAction::toolCommand;

    // Each item its own file: the list takes equal identities for one file under two names.
    std::uint64_t inode = 100;
    const auto item = [&inode](const char* path, std::int64_t bytes, const CleanupRule& rule) {
        ReviewItem i;
        i.fileIdentity.volumeUUID = "fixture-volume";
        i.fileIdentity.inode = ++inode;
        i.id = Uuid::random();
        i.url = FileURL::fromPath(path);
        i.ruleID = rule.id;
        i.allocatedSize = bytes;
        i.risk = rule.risk;
        i.confidence = Confidence::high;
        i.action = rule.action;
        return ReviewItem::make(i, true);
    };
    store.add({item("/home/u/.cache/a", 3'200'000'000, cache), item("/home/u/.cache/b", 900'000'000, cache),
               item("/home/u/.cache/c", 40'000, cache), item("/var/lib/docker/x", 1'500'000'000, tool)},
              {cache, tool});
    return store;
}

// The store holding one group of each class, a rule each, every one at the widest figure a class
// shows ("888.88 GB"): the tray's legend at its longest.
inline ReviewStore& longestFiguresStore() {
    ReviewStore& store = fixtureReviewStore();
    std::vector<Uuid> fixture;
    for (const ReviewItem& item : store.list().items)
        fixture.push_back(item.id);
    store.remove(fixture);
    const std::pair<Risk, RuleAction> classes[] = {{Risk::low, RuleAction::moveToTrash},
                                                   {Risk::low, RuleAction::toolCommand},
                                                   {Risk::review, RuleAction::moveToTrash}};
    std::vector<CleanupRule> rules;
    std::vector<ReviewItem> items;
    std::uint64_t inode = 2000;
    for (const auto& [risk, action] : classes) {
        CleanupRule rule;
        rule.id = "fixture.longest" + std::to_string(++inode);
        rule.risk = risk;
        rule.action = action;
        ReviewItem i;
        i.fileIdentity.volumeUUID = "fixture-volume";
        i.fileIdentity.inode = inode;
        i.id = Uuid::random();
        i.url = FileURL::fromPath("/home/u/.cache/longest" + std::to_string(inode));
        i.ruleID = rule.id;
        i.allocatedSize = 888'880'000'000;
        i.risk = risk;
        i.confidence = Confidence::high;
        i.action = action;
        items.push_back(ReviewItem::make(i, true));
        rules.push_back(std::move(rule));
    }
    store.add(items, rules);
    return store;
}

} // namespace kelvarin::test
