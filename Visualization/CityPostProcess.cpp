/*
 * Owns the offscreen half of a city frame. The programs come from makePrograms and the targets
 * from prepare, and both must have succeeded before a frame is drawn. Each frame then goes through
 * beginCityPass, the caller's own draw calls, resolve and run, in that order, since each stage
 * reads what the one before it wrote. The GL names held here are 0 when nothing exists, and the
 * methods use that to decide what to make, skip or delete.
 */
#include "Visualization/CityPostProcess.h"

#include "Visualization/CityLog.h"
#include "Visualization/CityProgram.h"
#include "Visualization/CityShader.h"

#include <algorithm>

namespace kelvarin {

namespace {

constexpr GLenum srgb8Alpha8 = 0x8C43;     // GL_SRGB8_ALPHA8
constexpr GLenum depth32F = 0x8CAC;        // GL_DEPTH_COMPONENT32F
constexpr GLenum framebufferSrgb = 0x8DB9; // GL_FRAMEBUFFER_SRGB

// Never gives 0, which would make an empty target: 1440 becomes 360, 8 becomes 2, and 7 or less
// becomes 1.
int quarter(int side) {
    return side < 8 ? 1 : side / 4;
}

} // namespace

// Programs that already exist are passed over, so a call after a failure builds only the missing
// ones. Entry holds a reference, so the assignment in the loop writes straight to the member.
std::optional<QString> CityPostProcess::makePrograms() {
    struct Entry {
        GLuint& program;
        std::string_view fragment;
    };
    for (const Entry& entry :
         {Entry{downsample_, CityShader::downsampleFragment}, Entry{blur_, CityShader::blurFragment},
          Entry{composite_, CityShader::compositeFragment}}) {
        if (entry.program)
            continue;
        auto made = makeCityProgram(gl_, CityShader::quadVertex, entry.fragment);
        if (!made)
            return made.error();
        entry.program = *made;
    }
    if (!emptyArray_)
        gl_.glGenVertexArrays(1, &emptyArray_);
    return std::nullopt;
}

std::optional<QString> CityPostProcess::prepare(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    // The glow texture stands for the whole set: releaseTargets clears every name together, so a
    // nonzero glow_ with the same size means all targets are there.
    if (width == width_ && height == height_ && glow_)
        return std::nullopt;
    releaseTargets();
    width_ = width;
    height_ = height;
    smallWidth_ = quarter(width);
    smallHeight_ = quarter(height);
    // Counts attempts, so a set that turns out incomplete is counted too.
    ++targetsMade_;

    GLint maximumSamples = 4;
    gl_.glGetIntegerv(GL_MAX_SAMPLES, &maximumSamples);
    // A driver offering 8 samples still gives 4, one offering 2 gives 2. The warning appears only
    // when the number differs from the last one used, not at every resize.
    const int samples = std::clamp(maximumSamples, 1, 4);
    if (samples != samples_)
        qCWarning(cityLog) << "the driver offers" << samples
                           << "samples; the city draws with those in place of 4";
    samples_ = samples;

    // All three share one sample count and size; a framebuffer with mixed sample counts is
    // incomplete.
    auto renderbuffer = [&](GLuint& name, GLenum format) {
        gl_.glGenRenderbuffers(1, &name);
        gl_.glBindRenderbuffer(GL_RENDERBUFFER, name);
        gl_.glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, format, width_, height_);
    };
    renderbuffer(colorMSAA_, srgb8Alpha8);
    renderbuffer(glowMSAA_, GL_RGBA8);
    renderbuffer(depthMSAA_, depth32F);
    gl_.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    gl_.glGenFramebuffers(1, &multisampled_);
    gl_.glBindFramebuffer(GL_FRAMEBUFFER, multisampled_);
    gl_.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorMSAA_);
    gl_.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_RENDERBUFFER, glowMSAA_);
    gl_.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthMSAA_);
    std::optional<QString> fault;
    if (gl_.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        fault = QStringLiteral("the multisampled city targets are incomplete");

    // Makes a texture with a framebuffer that draws into it. The default minifying filter expects
    // mipmaps, and only level 0 exists, so without GL_LINEAR the texture could not be sampled.
    // Clamping keeps filtering at a border from taking in the opposite edge. Only the first fault
    // is kept.
    auto texture = [&](GLuint& framebuffer, GLuint& name, GLenum format, int w, int h, const char* what) {
        gl_.glGenTextures(1, &name);
        gl_.glBindTexture(GL_TEXTURE_2D, name);
        gl_.glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl_.glGenFramebuffers(1, &framebuffer);
        gl_.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl_.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
        if (!fault && gl_.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
            fault = QStringLiteral("the %1 target is incomplete").arg(QLatin1String(what));
    };
    texture(pictureFramebuffer_, picture_, srgb8Alpha8, width_, height_, "picture");
    texture(glowFramebuffer_, glow_, GL_RGBA8, width_, height_, "glow");
    texture(smallFramebuffer_, small_, GL_RGBA8, smallWidth_, smallHeight_, "small");
    texture(scratchFramebuffer_, scratch_, GL_RGBA8, smallWidth_, smallHeight_, "scratch");
    gl_.glBindTexture(GL_TEXTURE_2D, 0);
    // The caller's framebuffer binding is not restored; whoever draws next must bind its own.
    gl_.glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Nothing half made is kept: the next call makes every target again.
    if (fault) {
        releaseTargets();
        width_ = height_ = 0;
    }
    return fault;
}

void CityPostProcess::beginCityPass(Vec3 clearColor) {
    gl_.glBindFramebuffer(GL_FRAMEBUFFER, multisampled_);
    const GLenum buffers[2] = {GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1};
    // A new framebuffer draws to attachment 0 alone, so the glow needs naming here to receive
    // anything.
    gl_.glDrawBuffers(2, buffers);
    gl_.glViewport(0, 0, width_, height_);
    // Linear colours are encoded as they enter the sRGB picture; the glow attachment is not sRGB
    // and stores its values unchanged.
    gl_.glEnable(framebufferSrgb);
    const GLfloat picture[4] = {clearColor.x, clearColor.y, clearColor.z, 1};
    const GLfloat glow[4] = {0, 0, 0, 0};
    const GLfloat depth = 1;
    // Clearing depth obeys the depth mask, so a mask left off by earlier drawing would keep the
    // old depths.
    gl_.glDepthMask(GL_TRUE);
    gl_.glClearBufferfv(GL_COLOR, 0, picture);
    gl_.glClearBufferfv(GL_COLOR, 1, glow);
    gl_.glClearBufferfv(GL_DEPTH, 0, &depth);
}

// A blit reads a single colour buffer, so picture and glow are resolved one after the other.
// Source and target rectangles are equal because a multisampled blit cannot scale.
void CityPostProcess::resolve() {
    gl_.glBindFramebuffer(GL_READ_FRAMEBUFFER, multisampled_);
    const GLenum one = GL_COLOR_ATTACHMENT0;
    struct Resolve {
        GLenum source;
        GLuint target;
    };
    for (const Resolve r : {Resolve{GL_COLOR_ATTACHMENT0, pictureFramebuffer_},
                            Resolve{GL_COLOR_ATTACHMENT1, glowFramebuffer_}}) {
        gl_.glReadBuffer(r.source);
        gl_.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, r.target);
        gl_.glDrawBuffers(1, &one);
        gl_.glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    gl_.glReadBuffer(GL_COLOR_ATTACHMENT0);
    // The bloom passes that follow write their shader output without this encoding.
    gl_.glDisable(framebufferSrgb);
}

// Sets up a full-screen pass but leaves the drawing to the caller, who can first set further
// uniforms: the program is in use and texture unit 0 active on return.
void CityPostProcess::pass(GLuint framebuffer, int width, int height, GLuint program, GLuint texture) {
    gl_.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl_.glViewport(0, 0, width, height);
    gl_.glUseProgram(program);
    gl_.glActiveTexture(GL_TEXTURE0);
    gl_.glBindTexture(GL_TEXTURE_2D, texture);
    gl_.glUniform1i(gl_.glGetUniformLocation(program, "source"), 0);
}

// Expects resolve to have filled the picture and glow textures. Without targets or programs it
// returns and leaves the target framebuffer untouched.
void CityPostProcess::run(GLuint target) {
    if (!glow_ || !small_ || !scratch_ || !downsample_)
        return;
    gl_.glDisable(GL_DEPTH_TEST);
    gl_.glDisable(GL_CULL_FACE);
    gl_.glDisable(GL_BLEND);
    gl_.glBindVertexArray(emptyArray_);

    pass(smallFramebuffer_, smallWidth_, smallHeight_, downsample_, glow_);
    gl_.glDrawArrays(GL_TRIANGLES, 0, 3);
    pass(scratchFramebuffer_, smallWidth_, smallHeight_, blur_, small_);
    gl_.glUniform2f(gl_.glGetUniformLocation(blur_, "direction"), 1, 0);
    gl_.glDrawArrays(GL_TRIANGLES, 0, 3);
    // The second blur goes back into the small target. The scratch texture between them is needed
    // because a pass must not sample the texture it is drawing into.
    pass(smallFramebuffer_, smallWidth_, smallHeight_, blur_, scratch_);
    gl_.glUniform2f(gl_.glGetUniformLocation(blur_, "direction"), 0, 1);
    gl_.glDrawArrays(GL_TRIANGLES, 0, 3);

    // The viewport is the size given to prepare, so the target should have that size too.
    pass(target, width_, height_, composite_, picture_);
    // The picture stays on unit 0 while the blurred glow goes on unit 1, so the composite can
    // sample both.
    gl_.glActiveTexture(GL_TEXTURE1);
    gl_.glBindTexture(GL_TEXTURE_2D, small_);
    gl_.glUniform1i(gl_.glGetUniformLocation(composite_, "bloom"), 1);
    gl_.glUniform1f(gl_.glGetUniformLocation(composite_, "strength"), bloomStrength);
    gl_.glDrawArrays(GL_TRIANGLES, 0, 3);

    gl_.glBindTexture(GL_TEXTURE_2D, 0);
    gl_.glActiveTexture(GL_TEXTURE0);
    gl_.glBindTexture(GL_TEXTURE_2D, 0);
    gl_.glBindVertexArray(0);
    gl_.glUseProgram(0);
}

// Zeroed names make a second call harmless, and the zero size makes the next prepare build
// everything anew.
void CityPostProcess::releaseTargets() {
    for (GLuint* framebuffer :
         {&multisampled_, &pictureFramebuffer_, &glowFramebuffer_, &smallFramebuffer_, &scratchFramebuffer_})
        if (*framebuffer) {
            gl_.glDeleteFramebuffers(1, framebuffer);
            *framebuffer = 0;
        }
    for (GLuint* renderbuffer : {&colorMSAA_, &glowMSAA_, &depthMSAA_})
        if (*renderbuffer) {
            gl_.glDeleteRenderbuffers(1, renderbuffer);
            *renderbuffer = 0;
        }
    for (GLuint* texture : {&picture_, &glow_, &small_, &scratch_})
        if (*texture) {
            gl_.glDeleteTextures(1, texture);
            *texture = 0;
        }
    width_ = height_ = 0;
}

// Needs the owning context current, as the names mean nothing in another. Afterwards both
// makePrograms and prepare are needed before run draws again; the sample count and the count of
// targets made carry over.
void CityPostProcess::release() {
    releaseTargets();
    for (GLuint* program : {&downsample_, &blur_, &composite_})
        if (*program) {
            gl_.glDeleteProgram(*program);
            *program = 0;
        }
    if (emptyArray_)
        gl_.glDeleteVertexArrays(1, &emptyArray_);
    emptyArray_ = 0;
}

} // namespace kelvarin
