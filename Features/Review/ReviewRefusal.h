#pragma once

#include "Cleanup/RejectedMatch.h"
#include "Cleanup/ReviewItemBuilder.h"
#include "Cleanup/ReviewList.h"

#include <QString>

#include <cstddef>
#include <vector>

namespace kelvarin {

// What an add to Review came to, as the section that asked reads it: the builder's answer and how
// many of the built items entered the list. `refusal` says why nothing entered, in the words the
// section shows where the person clicked; the reasons are the builder's and the list's own.
struct ReviewAddOutcome {
    ReviewItemBuilder::Result built;
    std::size_t added = 0;         // entered the list
    std::size_t alreadyListed = 0; // the list held them already (or a folder that holds them)
    std::size_t refused = 0;       // the list never takes them (never selectable)

    // The outcome of putting `built` into a list, from that list's answer.
    static ReviewAddOutcome of(ReviewItemBuilder::Result built, const ReviewList::AddResult& listed);
    // Adds another send's answer to this one, as for one click that sent twice.
    void join(const ReviewAddOutcome& other);
    // None asked or something added: empty. Otherwise "Not added to Review: " and each reason,
    // with its count when more than one item was asked.
    QString refusal() const;
};

// The short reason of one refused match, as it reads after "Not added to Review: ".
QString rejectionReasonText(const RejectedMatch::Reason& reason);

} // namespace kelvarin
