#pragma once

#include <QOpenGLExtraFunctions>

#include <cstddef>
#include <string_view>
#include <vector>

namespace kelvarin::GPUMemory {

// A new array buffer holding a copy of the bytes; an empty array still gets 16 bytes, so a draw
// never binds a buffer without storage. Buffers are never written again: a change makes a new one,
// so a frame the driver still holds keeps reading the old. The label shows in GL debuggers where
// KHR_debug exists. Returns 0 when no buffer could be made.
GLuint makeBuffer(QOpenGLExtraFunctions& gl, const void* bytes, std::size_t size, std::string_view label);

template <typename Record>
GLuint makeBuffer(QOpenGLExtraFunctions& gl, const std::vector<Record>& records, std::string_view label) {
    return makeBuffer(gl, records.data(), records.size() * sizeof(Record), label);
}

// Drops a buffer made above; 0 is ignored.
void releaseBuffer(QOpenGLExtraFunctions& gl, GLuint& buffer);

} // namespace kelvarin::GPUMemory
