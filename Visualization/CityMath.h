#pragma once

#include <array>
#include <cmath>

namespace kelvarin {

// The few vector and matrix operations of the city's camera, in 32-bit floats as the GPU takes them.
struct Vec2 {
    float x = 0;
    float y = 0;
    friend bool operator==(const Vec2&, const Vec2&) = default;
};

struct Vec3 {
    float x = 0;
    float y = 0;
    float z = 0;
    friend bool operator==(const Vec3&, const Vec3&) = default;
    friend Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
    friend Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
    friend Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    float length() const { return std::sqrt(x * x + y * y + z * z); }
};

inline float dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline Vec3 normalize(Vec3 v) {
    const float length = v.length();
    return length > 0 ? v * (1.0f / length) : v;
}

struct Vec4 {
    float x = 0;
    float y = 0;
    float z = 0;
    float w = 0;
    friend bool operator==(const Vec4&, const Vec4&) = default;
};

// Column-major, as the shader reads it: element (row, column) is at column x 4 + row.
struct Mat4 {
    std::array<float, 16> m{};
    friend bool operator==(const Mat4&, const Mat4&) = default;

    float& at(int row, int column) { return m[static_cast<std::size_t>(column * 4 + row)]; }
    float at(int row, int column) const { return m[static_cast<std::size_t>(column * 4 + row)]; }

    friend Mat4 operator*(const Mat4& a, const Mat4& b) {
        Mat4 r;
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column) {
                float sum = 0;
                for (int k = 0; k < 4; ++k)
                    sum += a.at(row, k) * b.at(k, column);
                r.at(row, column) = sum;
            }
        return r;
    }
    friend Vec4 operator*(const Mat4& a, Vec4 v) {
        const float in[4] = {v.x, v.y, v.z, v.w};
        float out[4] = {};
        for (int row = 0; row < 4; ++row)
            for (int k = 0; k < 4; ++k)
                out[row] += a.at(row, k) * in[k];
        return {out[0], out[1], out[2], out[3]};
    }
    // The inverse by cofactors; the zero matrix when there is none.
    Mat4 inverted() const;
};

} // namespace kelvarin
