#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace kelvarin {

// Draws the sleeping stacks (SleepingStacks) into its item: plate, dashed pads, the slabs back to
// front lit as the progress passes them, then each stack's name on a dark label. The view around it
// supplies its scheme's colours and the clock's tick.
class SleepingStacksCanvas : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList names READ names WRITE setNames NOTIFY inputChanged)
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY inputChanged)
    Q_PROPERTY(bool isLocked READ isLocked WRITE setLocked NOTIFY inputChanged)
    Q_PROPERTY(double time READ time WRITE setTime NOTIFY inputChanged)
    Q_PROPERTY(bool moves READ moves WRITE setMoves NOTIFY inputChanged)
    Q_PROPERTY(bool sways READ sways WRITE setSways NOTIFY inputChanged)
    Q_PROPERTY(bool increasedContrast READ increasedContrast WRITE setIncreasedContrast NOTIFY inputChanged)
    // Signal steps 9, 12 and 1, warning steps 9 and 11 of the view's scheme.
    Q_PROPERTY(QColor edgeColor MEMBER edge_ NOTIFY colorsChanged)
    Q_PROPERTY(QColor brightEdgeColor MEMBER bright_ NOTIFY colorsChanged)
    Q_PROPERTY(QColor warningEdgeColor MEMBER warning_ NOTIFY colorsChanged)
    Q_PROPERTY(QColor baseColor MEMBER base_ NOTIFY colorsChanged)
    Q_PROPERTY(QColor warningTextColor MEMBER warningText_ NOTIFY colorsChanged)
    Q_PROPERTY(double canvasOpacity READ canvasOpacity NOTIFY inputChanged)
    Q_PROPERTY(int stackCount READ stackCount NOTIFY inputChanged)
public:
    explicit SleepingStacksCanvas(QQuickItem* parent = nullptr);

    QStringList names() const { return names_; }
    void setNames(const QStringList& v) { set(names_, v); }
    double progress() const { return progress_; }
    void setProgress(double v) { set(progress_, v); }
    bool isLocked() const { return locked_; }
    void setLocked(bool v) { set(locked_, v); }
    double time() const { return time_; }
    void setTime(double v) { set(time_, v); }
    bool moves() const { return moves_; }
    void setMoves(bool v) { set(moves_, v); }
    bool sways() const { return sways_; }
    void setSways(bool v) { set(sways_, v); }
    bool increasedContrast() const { return increasedContrast_; }
    void setIncreasedContrast(bool v) { set(increasedContrast_, v); }
    double canvasOpacity() const;
    int stackCount() const;

    void paint(QPainter* painter) override;

signals:
    void inputChanged();
    void colorsChanged();

private:
    template <class T> void set(T& field, T value) {
        if (field == value)
            return;
        field = value;
        emit inputChanged();
        update();
    }

    QStringList names_;
    double progress_ = 0;
    bool locked_ = false;
    double time_ = 0;
    bool moves_ = false;
    bool sways_ = false;
    bool increasedContrast_ = false;
    QColor edge_, bright_, warning_, base_, warningText_;
};

} // namespace kelvarin
