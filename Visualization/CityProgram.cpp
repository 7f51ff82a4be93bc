/*
 * Turns shader source into a linked GL program. Each stage's text is assembled by
 * CityShader::stage and compiled, then the two are linked. Every failure path deletes the GL
 * objects made so far, so the caller owns something only when a program is returned.
 */
#include "Visualization/CityProgram.h"

#include "Visualization/CityShader.h"

#include <string>

namespace kelvarin {

namespace {

// The driver's log of a shader or a program, read through that object's two calls.
template <typename Length, typename Read> QString infoLog(GLuint object, Length length, Read read) {
    // The reported length counts the closing null and is 0 when there is no log; the buffer still
    // gets one byte then.
    GLint size = 0;
    length(object, GL_INFO_LOG_LENGTH, &size);
    QByteArray log(std::max(size, 1), '\0');
    read(object, size, nullptr, log.data());
    return QString::fromUtf8(log).trimmed();
}

std::expected<GLuint, QString> compile(QOpenGLExtraFunctions& gl, GLenum type, std::string_view entry,
                                       std::span<const std::string_view> parts) {
    const std::string text = CityShader::stage(entry, parts);
    // The pointer borrows from text, which must live until glShaderSource has copied it. The null
    // length array means the string ends at its null.
    const char* pointer = text.c_str();
    const GLuint shader = gl.glCreateShader(type);
    gl.glShaderSource(shader, 1, &pointer, nullptr);
    gl.glCompileShader(shader);
    GLint ok = GL_FALSE;
    gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE)
        return shader;
    const QString log = infoLog(
        shader, [&](GLuint o, GLenum n, GLint* v) { gl.glGetShaderiv(o, n, v); },
        [&](GLuint o, GLsizei n, GLsizei* l, char* t) { gl.glGetShaderInfoLog(o, n, l, t); });
    gl.glDeleteShader(shader);
    // The entry point's name leads the message, since the driver's log alone does not tell which
    // stage failed.
    return std::unexpected(QString::fromUtf8(entry.data(), qsizetype(entry.size())) + QStringLiteral(": ") +
                           log);
}

} // namespace

std::expected<GLuint, QString> makeCityProgram(QOpenGLExtraFunctions& gl, std::string_view vertexEntry,
                                               std::string_view fragmentEntry,
                                               std::span<const std::string_view> parts) {
    const auto vertex = compile(gl, GL_VERTEX_SHADER, vertexEntry, parts);
    if (!vertex)
        return std::unexpected(vertex.error());
    const auto fragment = compile(gl, GL_FRAGMENT_SHADER, fragmentEntry, parts);
    if (!fragment) {
        // The vertex shader already compiled and would leak if only the error were returned.
        gl.glDeleteShader(*vertex);
        return std::unexpected(fragment.error());
    }
    const GLuint program = gl.glCreateProgram();
    gl.glAttachShader(program, *vertex);
    gl.glAttachShader(program, *fragment);
    gl.glLinkProgram(program);
    // Attached shaders are merely marked for deletion and go when the program does, so this can
    // come before the link check and serves both outcomes.
    gl.glDeleteShader(*vertex);
    gl.glDeleteShader(*fragment);
    GLint ok = GL_FALSE;
    gl.glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok == GL_TRUE)
        return program;
    const QString log = infoLog(
        program, [&](GLuint o, GLenum n, GLint* v) { gl.glGetProgramiv(o, n, v); },
        [&](GLuint o, GLsizei n, GLsizei* l, char* t) { gl.glGetProgramInfoLog(o, n, l, t); });
    gl.glDeleteProgram(program);
    return std::unexpected(QStringLiteral("link: ") + log);
}

} // namespace kelvarin
