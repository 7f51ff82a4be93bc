#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

// What VolumeAdoption asks of the disks: the identity the disk now at a recorded place has, where the
// one recorded is an earlier form of it or a mark that disk no longer bears.
namespace kelvarin::VolumeIdentity {

// identityToRecord for the disk now at `recordedPath`'s place, looked into as adoptedIdentity does.
std::expected<std::string, int> identityToRecordAt(std::string_view recordedPath, const std::string& seen);

// The identity the volume now holding `recordedPath` has, when `recorded` is one an earlier version
// gave it: the form made of its file-system id and a device number a later mount may change (a
// served file system, a btrfs subvolume or a stacked one, with the same file-system id), or a
// served disk's name by the source and type of one of its mounts; at the mount holding the path now
// (one looked into without asking, or the home's). None for any other identity. That names the
// disk at the place, not the one recorded: the caller proves it that one before acting there.
std::optional<std::string> adoptedIdentity(std::string_view recorded, std::string_view recordedPath);
// Whether `recorded` has the shape of one of those earlier forms.
bool mayBeEarlierForm(std::string_view recorded);

// The identity the served disk holding the home has, when `recordedPath` lies on it now and
// `recorded` has the form of a mark that is not that disk's: a mark removed from its Trash, or one
// of another disk. Nothing but what lies in this disk's Trash can tell which: the caller proves
// each item there before it takes this identity.
std::optional<std::string> identityInPlaceOfMark(std::string_view recorded, std::string_view recordedPath);

} // namespace kelvarin::VolumeIdentity
