/*
 * Creates, labels and deletes OpenGL buffers; the context that owns them must be current on each
 * call.
 */
#include "RenderPrimitives/GPUMemory.h"

#include <QOpenGLContext>

#include <array>

namespace kelvarin::GPUMemory {

namespace {

using ObjectLabel = void(QOPENGLF_APIENTRYP)(GLenum identifier, GLuint name, GLsizei length,
                                             const GLchar* label);

// Looked up on each call because a function address may belong to one context; null without a
// context or the extension.
ObjectLabel objectLabel() {
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!context || !context->hasExtension("GL_KHR_debug"))
        return nullptr;
    return reinterpret_cast<ObjectLabel>(context->getProcAddress("glObjectLabel"));
}

} // namespace

GLuint makeBuffer(QOpenGLExtraFunctions& gl, const void* bytes, std::size_t size, std::string_view label) {
    static constexpr std::array<std::byte, 16> empty{};
    if (size == 0) {
        bytes = empty.data();
        size = empty.size();
    }
    GLuint buffer = 0;
    gl.glGenBuffers(1, &buffer);
    if (buffer == 0)
        return 0;
    gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
    gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(size), bytes, GL_STATIC_DRAW);
    // Leaves no array buffer bound, so a caller's earlier binding is lost.
    gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (const ObjectLabel setLabel = objectLabel()) {
        constexpr GLenum bufferIdentifier = 0x82E0; // GL_BUFFER
        // The length is passed because a string view need not end in a zero byte.
        setLabel(bufferIdentifier, buffer, static_cast<GLsizei>(label.size()), label.data());
    }
    return buffer;
}

// Zeroes the caller's name, so a second release does nothing.
void releaseBuffer(QOpenGLExtraFunctions& gl, GLuint& buffer) {
    if (buffer != 0)
        gl.glDeleteBuffers(1, &buffer);
    buffer = 0;
}

} // namespace kelvarin::GPUMemory
