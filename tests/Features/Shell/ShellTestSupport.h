#pragma once

#include "Features/Shell/RootReview.h"
#include "Features/Shell/SectionNavigator.h"
#include "Features/Trips/TripModels.h"

#include <optional>
#include <string>
#include <vector>

namespace kelvarin::test {

// Destination models for trips: plain state whose every change tells the navigator, as the real
// models' change signals will.
struct FakeChanges {
    // Not owned: it must outlive the fake's writes or be reset to null. While null, changes are
    // still stored and counted, but nobody is told.
    SectionNavigator* navigator = nullptr;
    // Counts real changes only. Writing a value that is already there leaves it alone, and so does
    // assigning a field directly without set().
    int writes = 0;
    // T is deduced from both arguments, so they must have the same type; that is why an empty
    // optional is spelled out in full by callers rather than passed as nullopt.
    template <class T> void set(T& field, T value) {
        if (field == value)
            return;
        field = std::move(value);
        ++writes;
        // Comes after the store, because the navigator must find the new value when it reads the
        // model back.
        if (navigator)
            navigator->refreshFingerprint();
    }
};

struct FakeExplorer final : ExplorerTripModel, FakeChanges {
    std::string scope_ = "startup:/";
    std::optional<std::string> pending;
    std::optional<std::string> focus_;
    std::string search;
    std::vector<std::string> tree; // the paths the shown tree holds; empty while not ready
    std::vector<std::pair<std::string, bool>> chosen;

    std::string scope() const override { return scope_; }
    std::string scopeForReveal(const std::string& path) const override { return "reveal:" + path; }
    void choose(const std::string& scope, bool scan) override {
        // Logged even when the scope is unchanged: choosing "startup:/" twice from the start adds
        // two entries here, yet writes stays 0.
        chosen.emplace_back(scope, scan);
        set(scope_, scope);
    }
    std::optional<std::string> pendingReveal() const override { return pending; }
    void setPendingReveal(std::optional<std::string> path) override { set(pending, std::move(path)); }
    void applyPendingReveal() override {
        // A reveal whose path is not in the tree stays pending, so a test can fill the tree later
        // and call this again. With pending and tree both holding "/a" and no focus, writes goes
        // up by 2: focus, then pending.
        if (!pending || std::ranges::find(tree, *pending) == tree.end())
            return;
        // As the explorer does: the row is focused before the reveal stops pending, so the trip's
        // baseline is taken once, with the revealed row.
        set(focus_, pending);
        set(pending, std::optional<std::string>());
    }
    std::string focus() const override { return focus_ ? "row:" + *focus_ : "none"; }
    std::string searchText() const override { return search; }
    std::string filter() const override { return "default"; }
    std::string order() const override { return "size:desc"; }
    std::int64_t checkedCount() const override { return 0; }
};

struct FakeApplications final : ApplicationsTripModel, FakeChanges {
    std::optional<std::string> selected;
    ApplicationsFilter filter_ = ApplicationsFilter::all;
    std::string search_;

    std::optional<std::string> selection() const override { return selected; }
    void setSelection(std::optional<std::string> path) override { set(selected, std::move(path)); }
    ApplicationsFilter filter() const override { return filter_; }
    std::string search() const override { return search_; }
};

struct FakeDeveloper final : DeveloperTripModel, FakeChanges {
    DeveloperFilter filter_ = DeveloperFilter::all;
    DeveloperAge age_ = DeveloperAge::any;
    DeveloperUsage usage_ = DeveloperUsage::all;
    std::optional<std::string> project_, selection_, arrival_;

    DeveloperFilter filter() const override { return filter_; }
    void setFilter(DeveloperFilter v) override { set(filter_, v); }
    DeveloperAge age() const override { return age_; }
    void setAge(DeveloperAge v) override { set(age_, v); }
    DeveloperUsage usage() const override { return usage_; }
    void setUsage(DeveloperUsage v) override { set(usage_, v); }
    std::optional<std::string> project() const override { return project_; }
    void setProject(std::optional<std::string> v) override { set(project_, std::move(v)); }
    std::optional<std::string> selection() const override { return selection_; }
    void setSelection(std::optional<std::string> v) override { set(selection_, std::move(v)); }
    std::optional<std::string> arrival() const override { return arrival_; }
    void setArrival(std::optional<std::string> v) override { set(arrival_, std::move(v)); }
};

// The Review store as the root sees it: records what reaches it.
struct FakeReview final : RootReview {
    std::vector<std::string> calls;
    std::optional<IgnoredFolders> ignored;
    std::optional<InactivityPolicy> policy;
    std::function<void(const DiskChange&)> onDiskChange;
    std::function<void()> flushed;

    void forgetMovedPaths(const std::set<std::string>&) override { calls.push_back("forgetMovedPaths"); }
    void setIgnoredFolders(const IgnoredFolders& folders) override {
        calls.push_back("setIgnoredFolders");
        ignored = folders;
    }
    void applyProjectPolicy(const InactivityPolicy& p, std::chrono::system_clock::time_point) override {
        calls.push_back("applyProjectPolicy");
        policy = p;
    }
    void clearMovedPaths() override { calls.push_back("clearMovedPaths"); }
    void setOnDiskChange(std::function<void(const DiskChange&)> handler) override {
        // Kept without an entry in calls; a test plays a disk change by invoking onDiskChange
        // itself.
        onDiskChange = std::move(handler);
    }
    void restore(std::function<void()> done) override {
        calls.push_back("restore");
        // Runs before restore() returns, so the caller sees a restore that completes at once. An
        // empty callback would throw here.
        done();
    }
    void flush() override {
        calls.push_back("flush");
        // Optional hook, run after the call is logged, so it already finds "flush" in calls.
        if (flushed)
            flushed();
    }
};

} // namespace kelvarin::test
