#pragma once

#include "Visualization/CityMath.h"

#include <QOpenGLExtraFunctions>
#include <QString>

#include <optional>

namespace kelvarin {

// The city's render targets and its bloom. The city pass draws into 4x multisampled picture (sRGB),
// glow and depth renderbuffers; they resolve into a picture and a glow texture; the glow shrinks
// to a quarter, blurs both ways and is added, scaled by the bloom strength, to the picture in the
// item's framebuffer. Render thread only, with the item's context current.
class CityPostProcess final {
public:
    static constexpr float bloomStrength = 1.8f;

    explicit CityPostProcess(QOpenGLExtraFunctions& gl) : gl_(gl) {}
    ~CityPostProcess() = default;
    CityPostProcess(const CityPostProcess&) = delete;
    CityPostProcess& operator=(const CityPostProcess&) = delete;

    // Builds the three bloom programs; the error is the driver's log.
    std::optional<QString> makePrograms();
    // Remakes every target when the size changed or none exists; the error names an incomplete
    // framebuffer.
    std::optional<QString> prepare(int width, int height);
    // Binds the multisampled targets and clears them: the picture to the clear colour, the glow to 0.
    void beginCityPass(Vec3 clearColor);
    void resolve();
    // The bloom and the composite into the framebuffer `target`.
    void run(GLuint target);
    // Drops targets and programs; the next frame makes them again.
    void release();

    int width() const { return width_; }
    int height() const { return height_; }
    int samples() const { return samples_; }
    int targetsMade() const { return targetsMade_; }

private:
    void releaseTargets();
    void pass(GLuint framebuffer, int width, int height, GLuint program, GLuint texture);

    QOpenGLExtraFunctions& gl_;
    GLuint downsample_ = 0, blur_ = 0, composite_ = 0;
    GLuint multisampled_ = 0; // framebuffer of the three renderbuffers below
    GLuint colorMSAA_ = 0, glowMSAA_ = 0, depthMSAA_ = 0;
    GLuint pictureFramebuffer_ = 0, picture_ = 0; // resolved picture, sRGB
    GLuint glowFramebuffer_ = 0, glow_ = 0;
    GLuint smallFramebuffer_ = 0, small_ = 0;
    GLuint scratchFramebuffer_ = 0, scratch_ = 0;
    GLuint emptyArray_ = 0; // full-screen triangles take no attributes but core GL wants a bound array
    int width_ = 0, height_ = 0;
    int smallWidth_ = 1, smallHeight_ = 1;
    int samples_ = 4;
    int targetsMade_ = 0;
};

} // namespace kelvarin
