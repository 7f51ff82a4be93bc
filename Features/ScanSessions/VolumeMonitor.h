#pragma once

#include "Features/ScanSessions/MountedVolume.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <thread>
#include <vector>

namespace kelvarin {

// The mounted volumes, kept current. A watcher thread waits on /proc/self/mountinfo (the kernel
// flags it with POLLPRI on every mount change); the main thread then lists the volumes again,
// diffs the two listings into events and hands each to `onEvent`. Linux tells of an unmount only
// after the fact, so there is no will-unmount event.
class VolumeMonitor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by ScanSessions")
    Q_PROPERTY(int count READ count NOTIFY volumesChanged)

public:
    // Lists once. `watch` starts the mountinfo watcher; tests drive `refresh` themselves.
    VolumeMonitor(VolumeList::Lister list, bool watch, QObject* parent = nullptr);
    ~VolumeMonitor() override;

    const std::vector<MountedVolume>& volumes() const { return volumes_; }
    int count() const { return static_cast<int>(volumes_.size()); }
    const VolumeList::Lister& list() const { return list_; }
    // Always stored; an observed change only when a path or a name differs, or the count.
    void setVolumes(std::vector<MountedVolume> volumes);

    std::function<void(const VolumeEvent&)> onEvent;

    // Lists again and delivers the events the difference makes.
    void refresh();

Q_SIGNALS:
    void volumesChanged();

private:
    VolumeList::Lister list_;
    std::vector<MountedVolume> volumes_;
    int wakeFd_ = -1;
    std::jthread watcher_;
};

} // namespace kelvarin
