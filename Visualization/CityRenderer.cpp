#include "Visualization/CityRenderer.h"

#include "RenderPrimitives/GPUMemory.h"
#include "Visualization/CityLog.h"
#include "Visualization/CityProgram.h"
#include "Visualization/CityShader.h"
#include "Visualization/CityView.h"

#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QQuickOpenGLUtils>

#include <malloc.h>

#include <cmath>
#include <string_view>

namespace kelvarin {

Q_LOGGING_CATEGORY(cityLog, "kelvarin.city")

namespace {

constexpr GLenum framebufferSrgb = 0x8DB9; // GL_FRAMEBUFFER_SRGB

// "4.5 (Compatibility Profile) Mesa 22.3.6" gives 4.5; "OpenGL ES 3.2 …" is refused by the caller.
std::pair<int, int> versionOf(const char* text) {
    int major = 0, minor = 0;
    if (text)
        std::sscanf(text, "%d.%d", &major, &minor);
    return {major, minor};
}

// Mesa's software rasterizers bin every frame in heap memory on the calling thread and free it
// once the frame is drawn. Where that memory tops the heap, glibc gives it back to the system, and
// the next frame faults it in again page by page: at 1440 x 900 some 2,000 faults and 100 ms of
// processor time a frame, on the thread the scene graph waits for. Whether it tops the heap depends
// on what else the frame allocated (pins over the city did it). Kept up to 64 MB, it is reused.
// A thread's own heap grows in 64 MB pieces, and a piece a frame spilled into is unmapped as soon as
// it is empty again, whatever the threshold: a pad of as much at a heap's top keeps it too.
void keepFrameMemory(const char* renderer) {
    const std::string_view name = renderer ? renderer : "";
    if (name.find("llvmpipe") != std::string_view::npos || name.find("softpipe") != std::string_view::npos) {
        mallopt(M_TRIM_THRESHOLD, 64 << 20);
        mallopt(M_TOP_PAD, 64 << 20);
    }
}

} // namespace

CityRenderer::~CityRenderer() {
    if (!initialized_ || !QOpenGLContext::currentContext())
        return;
    GPUMemory::releaseBuffer(*this, instances_);
    GPUMemory::releaseBuffer(*this, marks_);
    GPUMemory::releaseBuffer(*this, uniformBuffer_);
    for (const GLuint program : city_)
        if (program)
            glDeleteProgram(program);
    if (sheet_)
        glDeleteProgram(sheet_);
    for (GLuint* array : {&instanceArray_, &emptyArray_})
        if (*array)
            glDeleteVertexArrays(1, array);
    if (post_)
        post_->release();
}

QOpenGLFramebufferObject* CityRenderer::createFramebufferObject(const QSize& size) {
    return new QOpenGLFramebufferObject(size);
}

void CityRenderer::synchronize(QQuickFramebufferObject* item) {
    auto* view = static_cast<CityView*>(item);
    frame_ = view->frameRecord();
    stats_ = view->renderStats();
}

void CityRenderer::fail(const QString& reason) {
    failed_ = true;
    if (stats_)
        stats_->failed = true;
    qCWarning(cityLog).noquote() << "The city view stays blank:" << reason;
}

void CityRenderer::bindUniforms(GLuint program) {
    const GLuint block = glGetUniformBlockIndex(program, "CityUniforms");
    if (block != GL_INVALID_INDEX)
        glUniformBlockBinding(program, block, 0);
}

std::optional<QString> CityRenderer::makeCityVariant(std::size_t variant) {
    std::vector<std::string_view> parts;
    if (variant & sweepPart)
        parts.push_back(CityShader::citySweep);
    if (variant & marksPart)
        parts.push_back(CityShader::cityMarks);
    auto made = makeCityProgram(*this, CityShader::cityVertex, CityShader::cityFragment, parts);
    if (!made)
        return QStringLiteral("a shader failed: ") + made.error();
    city_[variant] = *made;
    bindUniforms(*made);
    return std::nullopt;
}

GLuint CityRenderer::cityProgram() {
    const CityUniforms& u = frame_.uniforms;
    // The same tests the shader makes: outside them the parts add exactly nothing.
    const bool sweep = u.sweep.y > 0.001f || u.sweep.z > 0.001f;
    const bool marks = u.marking.x > 0;
    const std::size_t variant = (sweep ? sweepPart : 0) | (marks ? marksPart : 0);
    if (!city_[variant])
        if (auto fault = makeCityVariant(variant)) {
            fail(*fault);
            return 0;
        }
    return city_[variant];
}

GLuint CityRenderer::sheetProgram() {
    if (sheet_)
        return sheet_;
    auto made = makeCityProgram(*this, CityShader::sheetVertex, CityShader::sheetFragment);
    if (!made) {
        fail(QStringLiteral("a shader failed: ") + made.error());
        return 0;
    }
    sheet_ = *made;
    bindUniforms(sheet_);
    return sheet_;
}

std::optional<QString> CityRenderer::initialize() {
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context)
        return QStringLiteral("no OpenGL context is current");
    initializeOpenGLFunctions();
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const auto [major, minor] = versionOf(version);
    if (context->isOpenGLES() || major < 3 || (major == 3 && minor < 3))
        return QStringLiteral("it needs desktop OpenGL 3.3, and the context is %1 on %2")
            .arg(QString::fromLatin1(version ? version : "unknown"),
                 QString::fromLatin1(renderer ? renderer : "unknown"));
    keepFrameMemory(renderer);
    if (auto fault = makeCityVariant(0))
        return fault;
    QOpenGLExtraFunctions& gl = *this;
    post_ = std::make_unique<CityPostProcess>(gl);
    if (auto fault = post_->makePrograms())
        return QStringLiteral("a shader failed: ") + *fault;
    glGenBuffers(1, &uniformBuffer_);
    glBindBuffer(GL_UNIFORM_BUFFER, uniformBuffer_);
    glBufferData(GL_UNIFORM_BUFFER, sizeof(CityUniforms), nullptr, GL_STREAM_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    glGenVertexArrays(1, &instanceArray_);
    glGenVertexArrays(1, &emptyArray_);
    return std::nullopt;
}

void CityRenderer::upload() {
    bool marksDue = uploadedMarkVersion_ != frame_.markVersion;
    if (uploadedVersion_ != frame_.cityVersion && frame_.instances) {
        uploadedVersion_ = frame_.cityVersion;
        GPUMemory::releaseBuffer(*this, instances_);
        instances_ = GPUMemory::makeBuffer(*this, *frame_.instances, "City instances");
        instanceCount_ = static_cast<GLsizei>(frame_.instances->size());
        marksDue = true;
        if (stats_)
            ++stats_->uploads;
    }
    if (!marksDue)
        return;
    uploadedMarkVersion_ = frame_.markVersion;
    GPUMemory::releaseBuffer(*this, marks_);
    const std::vector<float> flags = CityFrame::marks(frame_.marks ? *frame_.marks : std::vector<float>{},
                                                      static_cast<std::size_t>(instanceCount_));
    marks_ = GPUMemory::makeBuffer(*this, flags, "City marks");
    if (stats_)
        ++stats_->uploads;

    glBindVertexArray(instanceArray_);
    glBindBuffer(GL_ARRAY_BUFFER, instances_);
    for (GLuint lane = 0; lane < 3; ++lane) {
        glEnableVertexAttribArray(lane);
        glVertexAttribPointer(lane, 4, GL_FLOAT, GL_FALSE, sizeof(CityInstance),
                              reinterpret_cast<const void*>(std::uintptr_t(lane * sizeof(Vec4))));
        glVertexAttribDivisor(lane, 1);
    }
    glBindBuffer(GL_ARRAY_BUFFER, marks_);
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(float), nullptr);
    glVertexAttribDivisor(3, 1);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void CityRenderer::clearToBackground() {
    // The picture is encoded as the composite would: the dark ground where the city stands.
    const Vec3 ground = CityFrame::clearColor();
    auto encode = [](float c) {
        return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f;
    };
    glClearColor(encode(ground.x), encode(ground.y), encode(ground.z), 1);
    glClear(GL_COLOR_BUFFER_BIT);
}

void CityRenderer::render() {
    QOpenGLFramebufferObject* target = framebufferObject();
    if (!initialized_) {
        initialized_ = true;
        if (auto fault = initialize())
            fail(*fault);
    }
    if (failed_) {
        if (QOpenGLContext::currentContext())
            clearToBackground();
        QQuickOpenGLUtils::resetOpenGLState();
        return;
    }
    // A target the driver cannot make at one size (too large) leaves the city blank at that size
    // only: the next size tries again.
    const QSize size(target->width(), target->height());
    if (size == refusedSize_) {
        clearToBackground();
        QQuickOpenGLUtils::resetOpenGLState();
        return;
    }
    upload();
    if (auto fault = post_->prepare(target->width(), target->height())) {
        refusedSize_ = size;
        if (stats_)
            stats_->failed = true;
        qCWarning(cityLog).noquote() << "The city view stays blank at this size:" << *fault;
        clearToBackground();
        QQuickOpenGLUtils::resetOpenGLState();
        return;
    }
    refusedSize_ = QSize();
    if (stats_) {
        stats_->targetsMade = post_->targetsMade();
        ++stats_->frames;
    }

    glBindBuffer(GL_UNIFORM_BUFFER, uniformBuffer_);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(CityUniforms), &frame_.uniforms);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, uniformBuffer_);

    const Vec4& background = frame_.uniforms.background;
    post_->beginCityPass({background.x, background.y, background.z});
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    const GLuint city = instanceCount_ > 0 && instances_ && marks_ ? cityProgram() : 0;
    if (city) {
        glUseProgram(city);
        glBindVertexArray(instanceArray_);
        glDrawArraysInstanced(GL_TRIANGLES, 0, 30, instanceCount_);
        const GLuint sheet = frame_.uniforms.sweep.y > 0.001f ? sheetProgram() : 0;
        if (sheet) {
            glUseProgram(sheet);
            glBindVertexArray(emptyArray_);
            glDepthMask(GL_FALSE);
            glDisable(GL_CULL_FACE);
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_ONE, GL_ONE, GL_ZERO, GL_ONE);
            glDrawArrays(GL_TRIANGLES, 0, 6);
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
        }
        glBindVertexArray(0);
    }
    post_->resolve();
    post_->run(target->handle());
    glDisable(framebufferSrgb);
    glBindBufferBase(GL_UNIFORM_BUFFER, 0, 0);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    QQuickOpenGLUtils::resetOpenGLState();
}

} // namespace kelvarin
