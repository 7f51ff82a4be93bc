#pragma once

#include <QOpenGLExtraFunctions>
#include <QString>

#include <expected>
#include <span>
#include <string_view>

namespace kelvarin {

// Compiles and links one program of the city's shader from two entry points, with the given parts
// compiled in; the error is the driver's info log.
std::expected<GLuint, QString> makeCityProgram(QOpenGLExtraFunctions& gl, std::string_view vertexEntry,
                                               std::string_view fragmentEntry,
                                               std::span<const std::string_view> parts = {});

} // namespace kelvarin
