#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace kelvarin {

// Turns SIGTERM, SIGINT and SIGHUP into an orderly quit of the event loop, so `aboutToQuit` runs
// (and the Review list is saved) when the desktop session ends the program. The handler only
// writes a byte to a pipe; the main thread reads it through a socket notifier. One per process.
class OrderlyQuit final : public QObject {
    Q_OBJECT

public:
    explicit OrderlyQuit(QObject* parent = nullptr);
    ~OrderlyQuit() override;

    bool isInstalled() const { return notifier_ != nullptr; }

private:
    void drain();

    int readFd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace kelvarin
