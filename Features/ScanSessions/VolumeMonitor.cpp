#include "Features/ScanSessions/VolumeMonitor.h"

#include "FileSystemPrimitives/MountInfo.h"
#include "FileSystemPrimitives/ThreadStart.h"
#include "FileSystemPrimitives/UniqueFd.h"

#include <QMetaObject>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

namespace kelvarin {

VolumeMonitor::VolumeMonitor(VolumeList::Lister list, bool watch, QObject* parent)
    : QObject(parent), list_(std::move(list)), volumes_(list_ ? list_() : std::vector<MountedVolume>{}) {
    if (!watch)
        return;
    wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    watcher_ = startThread("Sessions.mounts", [this](std::stop_token stop) {
        const UniqueFd table = MountInfo::openOwn();
        if (!table)
            return;
        const int mounts = table.get();
        while (!stop.stop_requested()) {
            pollfd fds[2] = {{mounts, POLLPRI, 0}, {wakeFd_, POLLIN, 0}};
            const int ready = ::poll(fds, 2, -1);
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0 || (fds[1].revents & POLLIN) || stop.stop_requested())
                break;
            if (fds[0].revents & (POLLPRI | POLLERR)) {
                // Rewind so the next poll waits for the next change.
                ::lseek(mounts, 0, SEEK_SET);
                char buffer[4096];
                while (::read(mounts, buffer, sizeof buffer) > 0) {
                }
                QMetaObject::invokeMethod(
                    this, [this] { refresh(); }, Qt::QueuedConnection);
            }
        }
    });
}

VolumeMonitor::~VolumeMonitor() {
    if (watcher_.joinable()) {
        watcher_.request_stop();
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof one);
        watcher_.join();
    }
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
}

void VolumeMonitor::setVolumes(std::vector<MountedVolume> volumes) {
    const bool changed = volumes != volumes_;
    volumes_ = std::move(volumes);
    if (changed)
        Q_EMIT volumesChanged();
}

void VolumeMonitor::refresh() {
    std::vector<MountedVolume> now = list_ ? list_() : std::vector<MountedVolume>{};
    const std::vector<VolumeEvent> events = VolumeEvent::diff(volumes_, now);
    setVolumes(std::move(now));
    for (const VolumeEvent& event : events) {
        if (onEvent)
            onEvent(event);
    }
}

} // namespace kelvarin
