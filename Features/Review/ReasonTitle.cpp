/*
 * Maps each cleanup reason code to a short English sentence and turns that into the text on
 * screen. reasonTitle holds the fixed mapping, while reasonText looks its result up through Texts,
 * after first handling the two codes whose advice changes when a tool holds the object. The
 * sentences serve as lookup keys, so rewording one here also means changing its key in the
 * translations.
 */
#include "Features/Review/ReasonTitle.h"

#include "Features/Resources/Texts.h"

namespace kelvarin {

std::string_view reasonTitle(CleanupReason::Code code) {
    using enum CleanupReason::Code;
    // No default case, so compilers can warn when a new code has no title.
    switch (code) {
    case missing:
        return "Gone from its folder";
    case changedVolume:
        return "Now on another disk";
    case volumeUntold:
        return "Can't tell if it's on the same disk";
    // Four separate checks end in one sentence, so the text cannot tell which of them failed;
    // callers that need to know must keep the code.
    case changedInode:
    case changedSize:
    case changedModificationDate:
    case changedChangeTime:
        return "Changed since the scan";
    case changedCloudState:
        return "Its iCloud state changed";
    case unreadable:
        return "Can't be read now";
    case appRunning:
        return "An app that uses it is open";
    case projectChanged:
        return "Project changed since the scan";
    case recentlyChanged:
        return "Changed recently";
    case inUse:
        return "Open in an app";
    case inUseUnknown:
        return "May be open in an app";
    case appInstalled:
        return "The app may be on this Mac again";
    case keptCopyChanged:
        return "The copy you keep changed or is gone";
    case requiredFileMissing:
        return "No longer what the rule found";
    case imageInUse:
        return "A device uses it now";
    case companionChanged:
        return "Its file beside it changed or is gone";
    case notCleanable:
        return "Can't be cleaned from here";
    case mountedInside:
        return "A disk is mounted inside it";
    case cancelled:
        return "Stopped before this one";
    case trashLocationUnknown:
    case interruptedFoundInTrash:
    case interruptedCheckTrash:
        return "Check the Trash";
    case interruptedNotMoved:
        return "Interrupted before it was moved";
    case trashFailed:
    case trashCopyMissing:
    case trashCopyChanged:
    case notTrashed:
    case outsideTrash:
    case deleteFailed:
    case interruptedNotDeleted:
        return "Could not be moved";
    case toolNotFound:
        return "Its tool wasn't found";
    case toolUnsupportedVersion:
        return "Its tool's version isn't supported yet";
    case toolOtherFolder:
        return "Its tool now uses another folder";
    case toolCheckFailed:
        return "Its tool didn't answer";
    case toolFailed:
        return "Its tool stopped with an error";
    case toolTimedOut:
        return "Its tool took too long. Check the folder.";
    case toolCouldNotRun:
        return "Its tool couldn't run";
    case interruptedToolCommand:
        return "Interrupted. Check the folder.";
    case toolNotRunning:
        return "Its tool isn't running";
    case toolObjectGone:
        return "Its tool no longer has it";
    case toolObjectBlocked:
        return "Its tool says it's in use";
    case toolObjectChanged:
        return "Its tool has another one by that name now";
    }
    // Reached only by a value outside the enumeration, for instance a number cast to Code, so such
    // a value still gets a sentence.
    return "Could not be moved";
}

QString reasonText(CleanupReason::Code code, const std::optional<std::string>& holdingTool) {
    // This code and the next are the ones whose plain titles end in "Check the folder." With
    // `holdingTool` set to "Docker" the text becomes "Its tool took too long. Check Docker." For
    // other codes `holdingTool` has no effect.
    if (holdingTool && code == CleanupReason::Code::toolTimedOut)
        return Texts::filled("Its tool took too long. Check %@.", QString::fromStdString(*holdingTool));
    if (holdingTool && code == CleanupReason::Code::interruptedToolCommand)
        return Texts::filled("Interrupted. Check %@.", QString::fromStdString(*holdingTool));
    // The copy into a std::string supplies the terminating null that a string_view does not
    // promise; it lives until the call has returned.
    return Texts::text(std::string(reasonTitle(code)).c_str());
}

} // namespace kelvarin
