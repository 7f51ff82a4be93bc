#pragma once

#include <QString>
#include <QStringList>

class QQuickItem;

namespace kelvarin::shots {

// The reason a text cannot be on a Linux screen: it names a feature or place of the other
// platform that Linux lacks, says what Linux lacks, or is a text that has a Linux wording but was
// shown without it. Empty when the text may show.
QString foreignReason(const QString& text);

// Every text a person can read or hear in the shown part of a scene (texts, tooltips, accessible
// names and descriptions of visible items) that may not show on Linux, each with its reason.
QStringList foreignTextsIn(QQuickItem* root);

} // namespace kelvarin::shots
