/*
 * Takes three values from QML and derives the island's look from them. The group count goes into
 * ReviewIslandCounts, which works out dots, rows, glow and label, while the item count and the
 * finished flag decide isDisabled. All properties share one signal, so a change to any input makes
 * QML read every binding again.
 */
#pragma once

#include "Features/Shell/ReviewIslandCounts.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace kelvarin {

// The Review island's look from the Review store's numbers, which QML binds in.
class ReviewIslandState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int groupCount READ groupCount WRITE setGroupCount NOTIFY changed)
    Q_PROPERTY(int itemCount MEMBER itemCount_ NOTIFY changed)
    Q_PROPERTY(bool isFinished MEMBER isFinished_ NOTIFY changed)
    Q_PROPERTY(int litDots READ litDots NOTIFY changed)
    Q_PROPERTY(bool isFull READ isFull NOTIFY changed)
    Q_PROPERTY(int rows READ rows NOTIFY changed)
    Q_PROPERTY(double glow READ glow NOTIFY changed)
    Q_PROPERTY(QString label READ label NOTIFY changed)
    Q_PROPERTY(bool isDisabled READ isDisabled NOTIFY changed)

public:
    using QObject::QObject;

    int groupCount() const { return counts_.groupCount; }
    void setGroupCount(int count) {
        if (counts_.groupCount == count)
            return;
        counts_.groupCount = count;
        emit changed();
    }
    int litDots() const { return counts_.litDots(); }
    bool isFull() const { return counts_.isFull(); }
    int rows() const { return counts_.rows(); }
    double glow() const { return counts_.glow(); }
    QString label() const { return counts_.label(); }
    // An empty tray stays openable after a finished run, to read its results.
    bool isDisabled() const { return itemCount_ == 0 && !isFinished_; }

Q_SIGNALS:
    void changed();

private:
    // With 4 groups it gives 4 dots in (4 + 2) / 3 = 2 rows; with 10 it stops at 9 dots in 3 rows.
    ReviewIslandCounts counts_;
    // Written through its MEMBER property, which emits changed when the value differs; C++ code
    // assigning it here would have to emit that itself.
    int itemCount_ = 0;
    bool isFinished_ = false;
};

} // namespace kelvarin
