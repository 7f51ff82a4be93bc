#pragma once

#include "Visualization/CityFrame.h"
#include "Visualization/CityPostProcess.h"

#include <QOpenGLExtraFunctions>
#include <QQuickFramebufferObject>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kelvarin {

// What the GUI thread hands the renderer for one frame: the uniform record and the shared
// instance and mark arrays with the versions they were built from.
struct CityFrameRecord {
    CityUniforms uniforms;
    std::shared_ptr<const std::vector<CityInstance>> instances;
    std::int64_t cityVersion = -1;
    std::shared_ptr<const std::vector<float>> marks;
    std::int64_t markVersion = -1;
};

// Counts the renderer keeps for the view's tests and the frame benchmark.
struct CityRenderStats {
    std::atomic<int> frames = 0;
    std::atomic<int> uploads = 0;
    std::atomic<int> targetsMade = 0;
    std::atomic<bool> failed = false;
};

// Draws the city on the render thread: uploads the instances and marks when their versions
// change, draws every block in one instanced draw into the multisampled targets, then the sheet
// while a sweep shows, then the bloom. GL objects live as long as the renderer, which the scene
// graph drops with its context.
class CityRenderer final : public QQuickFramebufferObject::Renderer, protected QOpenGLExtraFunctions {
public:
    CityRenderer() = default;
    ~CityRenderer() override;

protected:
    QOpenGLFramebufferObject* createFramebufferObject(const QSize& size) override;
    void synchronize(QQuickFramebufferObject* item) override;
    void render() override;

private:
    // Checks the context and builds the programs; the error says why the city stays blank.
    std::optional<QString> initialize();
    void upload();
    // The city program with the sweep and the marks compiled in as the frame shows them; made the
    // first time a frame needs it. 0 when it failed, which has been logged.
    GLuint cityProgram();
    std::optional<QString> makeCityVariant(std::size_t variant);
    // The sweep's sheet, made the first time a sweep shows; 0 when it failed, which has been logged.
    GLuint sheetProgram();
    void fail(const QString& reason);
    void bindUniforms(GLuint program);
    void clearToBackground();

    CityFrameRecord frame_;
    std::shared_ptr<CityRenderStats> stats_;
    std::unique_ptr<CityPostProcess> post_;
    bool initialized_ = false;
    bool failed_ = false;
    // The target size the post-process could not make; empty when the last one was made.
    QSize refusedSize_;
    // By the parts compiled in.
    static constexpr std::size_t sweepPart = 1, marksPart = 2;
    std::array<GLuint, 4> city_{};
    GLuint sheet_ = 0;
    GLuint uniformBuffer_ = 0;
    GLuint instanceArray_ = 0, emptyArray_ = 0;
    GLuint instances_ = 0, marks_ = 0;
    GLsizei instanceCount_ = 0;
    std::int64_t uploadedVersion_ = -1;
    std::int64_t uploadedMarkVersion_ = -1;
};

} // namespace kelvarin
