#pragma once

#include "tests/QtSupport/QtTestApp.h"

#include <QImage>
#include <QPointer>
#include <QQuickImageProvider>
#include <QString>

#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace kelvarin::test {

// Stands in for the file icon provider: every request waits until the test answers it, so a test
// decides the order in which answers arrive. An answer's width tells which path it was for.
class HeldPictures final : public QQuickAsyncImageProvider {
public:
    class Answer final : public QQuickImageResponse {
    public:
        QQuickTextureFactory* textureFactory() const override {
            return QQuickTextureFactory::textureFactoryForImage(image);
        }
        QString errorString() const override { return error; }
        void give(QImage picture) {
            image = std::move(picture);
            answered = true;
            Q_EMIT finished();
        }
        void refuse() {
            error = QStringLiteral("no picture");
            answered = true;
            Q_EMIT finished();
        }
        QImage image;
        QString error;
        bool answered = false;
    };

    QQuickImageResponse* requestImageResponse(const QString& id, const QSize&) override {
        auto* answer = new Answer;
        std::lock_guard guard(lock_);
        asked_.push_back({id, answer});
        return answer;
    }

    std::vector<QString> asked() const {
        std::lock_guard guard(lock_);
        std::vector<QString> ids;
        for (const auto& request : asked_)
            ids.push_back(request.id);
        return ids;
    }
    // Fails the request at `index`, as a generator that cannot make its picture.
    void fail(std::size_t index) {
        QPointer<Answer> answer;
        {
            std::lock_guard guard(lock_);
            answer = asked_.at(index).answer;
        }
        if (answer)
            answer->refuse();
    }
    // Answers the request at `index` with a picture `width` pixels wide, unless Qt dropped it.
    void answer(std::size_t index, int width) {
        QPointer<Answer> answer;
        {
            std::lock_guard guard(lock_);
            answer = asked_.at(index).answer;
        }
        QImage picture(width, 10, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        if (answer)
            answer->give(std::move(picture));
    }

    // Fails every request still waiting: Qt frees a response only once it has finished, so a test
    // that leaves one waiting ends with it leaked.
    void refuseTheRest() {
        std::vector<QPointer<Answer>> waiting;
        {
            std::lock_guard guard(lock_);
            for (const auto& request : asked_)
                waiting.push_back(request.answer);
        }
        for (const auto& answer : waiting)
            if (answer && !answer->answered)
                answer->refuse();
    }

private:
    struct Request {
        QString id;
        QPointer<Answer> answer;
    };
    mutable std::mutex lock_;
    std::vector<Request> asked_;
};

} // namespace kelvarin::test
