#pragma once

#include "FileSystemPrimitives/EnumText.h"

namespace kelvarin {

enum class HUDLockPhase { locked, waiting, granted };

template <>
inline constexpr auto enumNames<HUDLockPhase> = nameTable<HUDLockPhase>({
    {HUDLockPhase::locked, "locked"},
    {HUDLockPhase::waiting, "waiting"},
    {HUDLockPhase::granted, "granted"},
});

// The Full Disk Access card's two facts and the phase they give. Both start false each time
// the card is put on screen anew.
class HUDLockState final {
public:
    HUDLockPhase phase() const;
    bool opened() const { return opened_; }
    bool isGranted() const { return isGranted_; }

    // The probe's answer, on appearance and on every activation, in both directions.
    void recheck(bool granted) { isGranted_ = granted; }
    // Either settings button: the card waits even when there is no link to open.
    void openSettings() { opened_ = true; }

    // Return is the default action: it unlocks while locked and retries once granted.
    enum class ReturnAction { openSettings, retry, none };
    ReturnAction returnAction() const;

private:
    bool opened_ = false;
    bool isGranted_ = false;
};

} // namespace kelvarin
