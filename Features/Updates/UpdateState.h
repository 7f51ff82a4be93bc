/*
 * Plain values describing the updater to the rest of the application: what it is doing now and,
 * separately, which version is on offer, all comparable so that a change can be detected.
 */
#pragma once

#include "FileSystemPrimitives/EnumText.h"

#include <QString>

#include <array>
#include <optional>
#include <string_view>

namespace kelvarin {

// What the updater is doing; `downloading` carries the version in `version`.
struct UpdateActivity {
    enum class Kind { idle, checking, downloading, failed };
    Kind kind = Kind::idle;
    QString version;

    static UpdateActivity downloading(QString version) { return {Kind::downloading, std::move(version)}; }
    // The version counts only while downloading: two downloads of "2.0" and "2.1" differ, but two
    // idle states are equal whatever version text they hold.
    friend bool operator==(const UpdateActivity& a, const UpdateActivity& b) {
        return a.kind == b.kind && (a.kind != Kind::downloading || a.version == b.version);
    }
};

template <>
inline constexpr auto enumNames<UpdateActivity::Kind> = nameTable<UpdateActivity::Kind>({
    {UpdateActivity::Kind::idle, "idle"},
    {UpdateActivity::Kind::checking, "checking"},
    {UpdateActivity::Kind::downloading, "downloading"},
    {UpdateActivity::Kind::failed, "failed"},
});

struct UpdateOffer {
    QString version;
    bool isDownloaded = false; // installs when the application quits
    friend bool operator==(const UpdateOffer&, const UpdateOffer&) = default;
};

// Activity and offer are separate fields, so an offer can stand while another check runs.
struct UpdateState {
    UpdateActivity activity;
    std::optional<UpdateOffer> offer;
    friend bool operator==(const UpdateState&, const UpdateState&) = default;
};

} // namespace kelvarin
