#pragma once

#include "Features/HUD/SleepingArtCanvas.h"

#include <QFont>
#include <QList>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace kelvarin {

// Draws the sleeping tree (SleepingTree): its lines, then its plates, then the root's and the
// branches' names, each branch lit by `lit`; dashed in warning colours while locked. The view
// around it gives the scheme's colours and the clock's tick, whose sway makes it breathe.
class SleepingTreeCanvas : public kelvarin::SleepingSignalCanvas {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString rootName READ rootName WRITE setRootName NOTIFY inputChanged)
    Q_PROPERTY(QStringList names READ names WRITE setNames NOTIFY inputChanged)
    Q_PROPERTY(QList<double> lit READ lit WRITE setLit NOTIFY inputChanged)
    // Warning step 11, the locked names' colour.
    Q_PROPERTY(QColor warningTextColor MEMBER warningText_ NOTIFY colorsChanged)
public:
    explicit SleepingTreeCanvas(QQuickItem* parent = nullptr);

    QString rootName() const { return rootName_; }
    void setRootName(const QString& v) { set(rootName_, v); }
    QStringList names() const { return names_; }
    void setNames(const QStringList& v) { set(names_, v); }
    QList<double> lit() const { return lit_; }
    void setLit(const QList<double>& v) { set(lit_, v); }
    double canvasOpacity() const override;

    void paintArt(QPainter* painter) override;

private:
    QString rootName_;
    QStringList names_;
    QList<double> lit_;
    QColor warningText_;
    QFont font_;
};

} // namespace kelvarin
