/*
 * Supplies the GLSL text for drawing the city and its bloom, and assembles it per stage. The city
 * and sheet stages write two outputs, a picture and a separate glow. The downsample stage averages
 * four samples of its source, the blur stage smooths along one direction per run, and the
 * composite stage adds the bloom to the picture and encodes the sum. One shared source holds every
 * stage, with main() calling whichever entry the defines select.
 */
#include "Visualization/CityShader.h"

namespace kelvarin::CityShader {

const std::string_view source = R"GLSL(
layout(std140) uniform CityUniforms {
    mat4 viewProj;
    vec4 eye;
    vec4 focus;
    vec4 params;
    vec4 background;
    vec4 marking;
    vec4 sweep;
    vec4 sweepColor;
    vec4 sheet;
};

// Depth is made 0...1 as the camera's projection gives it; GL clips -w...w.
vec4 glClip(vec4 p) { return vec4(p.xy, 2.0 * p.z - p.w, p.w); }

#ifdef cityVertex
const vec3 faceNormals[5] = vec3[5](vec3(0, 1, 0), vec3(1, 0, 0), vec3(-1, 0, 0), vec3(0, 0, 1), vec3(0, 0, -1));
const vec3 corners[30] = vec3[30](
    vec3(0, 1, 0), vec3(1, 1, 1), vec3(1, 1, 0), vec3(0, 1, 0), vec3(0, 1, 1), vec3(1, 1, 1),
    vec3(1, 0, 0), vec3(1, 1, 0), vec3(1, 1, 1), vec3(1, 0, 0), vec3(1, 1, 1), vec3(1, 0, 1),
    vec3(0, 0, 0), vec3(0, 1, 1), vec3(0, 1, 0), vec3(0, 0, 0), vec3(0, 0, 1), vec3(0, 1, 1),
    vec3(0, 0, 1), vec3(1, 0, 1), vec3(1, 1, 1), vec3(0, 0, 1), vec3(1, 1, 1), vec3(0, 1, 1),
    vec3(0, 0, 0), vec3(1, 1, 0), vec3(1, 0, 0), vec3(0, 0, 0), vec3(0, 1, 0), vec3(1, 1, 0));

layout(location = 0) in vec4 box;
layout(location = 1) in vec4 extra;
layout(location = 2) in vec4 color;
layout(location = 3) in float mark;
out vec3 local;
out vec3 world;
flat out vec3 size;
flat out vec3 faceLit;
flat out vec3 edgeGlow;
flat out vec3 flashGlow;
flat out vec3 across;
flat out vec4 shade;

// What is the same for every fragment of a face is worked out here, once per corner, instead of
// once per fragment: the block's shape, its face's light, its glow colours, focus and mark.
void cityVertexMain() {
    float t = clamp((params.x - extra.z) / params.w, 0.0, 1.0);
    bool plinth = extra.w > 0.5;
    float f = plinth ? 1.0 : t * t * (3.0 - 2.0 * t) * eye.w;
    vec3 origin = vec3(box.x, extra.x, box.y);
    size = vec3(box.z, max(extra.y * f, 0.001), box.w);
    vec3 corner = corners[gl_VertexID];
    local = corner;
    world = origin + corner * size;
    gl_Position = glClip(viewProj * vec4(world, 1.0));

    vec3 n = faceNormals[gl_VertexID / 6];
    vec3 base = color.rgb;
    float diffuse = max(dot(n, normalize(vec3(-0.45, 0.8, -0.35))), 0.0);
    faceLit = plinth ? base * 0.16 : n.y > 0.5 ? base * 1.05 + 0.02 : base * (0.28 + 0.62 * diffuse);
    // The face's own axis never bounds an edge distance: it is pushed out of the minimum.
    across = abs(n) * 1e30;

    float strength = 0.55;
    if (plinth) {
        float level = extra.w - 1.0 - background.w;
        strength = level < -0.5 ? 0.35 : level < 1.5 ? 0.9 : 0.08;
    }
    float flash = (plinth || t >= 1.0) ? 0.0 : 1.0 - t;
    edgeGlow = strength * (base * 1.4 + 0.08);
    flashGlow = flash * (base * 1.5 + 0.25);

    vec2 centre = box.xy + box.zw * 0.5;
    bool inside = centre.x >= focus.x && centre.x <= focus.z && centre.y >= focus.y && centre.y <= focus.w;
    float dim = inside ? 1.0 : 1.0 - 0.8 * params.y;
    // x: darker toward the foot; y: floor lines (building sides); z: focus dimming; w: the mark flag.
    shade = vec4(plinth ? 0.0 : 1.0, !plinth && abs(n.y) < 0.5 ? 1.0 : 0.0, dim, mark);
}
#endif

#ifdef cityFragment
in vec3 local;
in vec3 world;
flat in vec3 size;
flat in vec3 faceLit;
flat in vec3 edgeGlow;
flat in vec3 flashGlow;
flat in vec3 across;
flat in vec4 shade;
layout(location = 0) out vec4 picture;
layout(location = 1) out vec4 glowOut;

// The sweep and the marks are compiled in only while they show: a software rasterizer runs both
// sides of a branch, so code behind a uniform that is off would still cost every fragment.
void cityFragmentMain() {
    vec3 lit = faceLit * mix(1.0, mix(0.45, 1.0, local.y), shade.x);
    float line = 1.0 - smoothstep(0.0, 0.05, abs(fract(world.y * 1.6) - 0.5) - 0.42);
    lit *= 1.0 - 0.18 * line * shade.y;

    vec3 dd = min(local, 1.0 - local) * size;
    vec3 bounded = dd + across;
    float edgeDistance = min(min(bounded.x, bounded.y), bounded.z);
    float dist = length(world - eye.xyz);
    float edge = 1.0 - smoothstep(0.0, dist * 0.0016, edgeDistance);
    vec3 glow = edge * edgeGlow + flashGlow;
    lit += glow;
    float dim = shade.z;

    float rim = 0.0;
#ifdef cityMarks
    if (shade.w > 1.5 && marking.x > 0.0) {
        float rimEdge = 1.0 - smoothstep(0.0, dist * 0.004, edgeDistance);
        bool top = across.y > 0.0;
        bool facingX = across.x > 0.0;
        float along = top ? (dd.x < dd.z ? world.z : world.x)
                    : facingX ? (dd.y < dd.z ? world.z : world.y)
                              : (dd.x < dd.y ? world.y : world.x);
        float dash = shade.w > 2.5 ? step(0.45, fract(along / max(dist * 0.018, 0.001))) : 1.0;
        rim = rimEdge * dash * marking.x;
    }
#endif

    float gray = dot(lit, vec3(0.2126, 0.7152, 0.0722));
    lit = mix(mix(vec3(gray), lit, 0.25) * 0.35, lit, dim);
#ifdef cityMarks
    float unmarked = shade.w > 0.5 ? 0.0 : marking.x;
    lit = mix(lit, mix(vec3(gray), lit, 0.3) * 0.16, unmarked);
    dim *= 1.0 - 0.9 * unmarked;
#endif

    vec3 sweepGlow = vec3(0.0);
#ifdef citySweep
    if (sweep.y > 0.001 || sweep.z > 0.001) {
        vec3 teal = sweepColor.rgb;
        float behind = sweep.x - world.x;
        float scanned = behind >= 0.0 ? 1.0 : 0.0;
        float wake = scanned * exp(-behind / (sweep.w * 0.12));
        float cell = sweep.w / 28.0;
        vec2 g = 0.5 - abs(fract(world.xz / cell) - 0.5);
        float gridLine = across.y > 0.0 ? 1.0 - smoothstep(0.0, dist * 0.0014 / cell, min(g.x, g.y)) : 0.0;
        float gridOn = scanned * sweep.y * (0.25 + 0.75 * wake) + sweep.z;
        float band = sweep.y * (1.0 - smoothstep(0.0, dist * 0.0022, abs(behind)));
        vec3 bright = mix(teal, vec3(1.0), 0.6);
        lit *= 1.0 - 0.45 * sweep.y * (1.0 - scanned);
        lit += teal * (gridLine * gridOn * 0.55 + 0.12 * wake * sweep.y) + bright * band * 1.4;
        sweepGlow = teal * gridLine * gridOn * 0.35 + bright * band * 1.2;
    }
#endif

    float fog = exp(-params.z * dist);
    vec3 tint = marking.yzw;
#ifdef cityMarks
    lit = mix(lit, tint, rim * 0.85);
#endif
    picture = vec4(mix(background.rgb, lit, fog), 1.0);
    glowOut = vec4((glow * dim * dim + tint * rim * 0.9 + sweepGlow) * fog, 1.0);
}
#endif

#ifdef sheetVertex
out float height;
const vec2 sheetCorners[6] = vec2[6](vec2(0, 0), vec2(1, 0), vec2(1, 1), vec2(0, 0), vec2(1, 1), vec2(0, 1));

void sheetVertexMain() {
    vec2 uv = sheetCorners[gl_VertexID];
    vec3 world = vec3(sweep.x, uv.y * sheet.z * eye.w, mix(sheet.x, sheet.y, uv.x));
    gl_Position = glClip(viewProj * vec4(world, 1.0));
    height = uv.y;
}
#endif

#ifdef sheetFragment
in float height;
layout(location = 0) out vec4 picture;
layout(location = 1) out vec4 glowOut;

void sheetFragmentMain() {
    float a = sweep.y * 0.16 * pow(1.0 - height, 1.8);
    vec3 c = sweepColor.rgb * a;
    picture = vec4(c, 0.0);
    glowOut = vec4(c * 0.6, 0.0);
}
#endif

#ifdef quadVertex
out vec2 uv;

// One triangle over the screen from the vertex index alone; GL textures start at the bottom.
void quadVertexMain() {
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
    uv = p;
}
#endif

#if defined(downsampleFragment) || defined(blurFragment) || defined(compositeFragment)
in vec2 uv;
uniform sampler2D source;
out vec4 result;
#endif

#ifdef downsampleFragment
void downsampleFragmentMain() {
    vec2 texel = 1.0 / vec2(textureSize(source, 0));
    result = (texture(source, uv + texel * vec2(-1, -1)) + texture(source, uv + texel * vec2(1, -1)) +
              texture(source, uv + texel * vec2(-1, 1)) + texture(source, uv + texel * vec2(1, 1))) * 0.25;
}
#endif

#ifdef blurFragment
uniform vec2 direction;

void blurFragmentMain() {
    vec2 stepSize = direction / vec2(textureSize(source, 0));
    result = texture(source, uv) * 0.2270270270 +
             (texture(source, uv + stepSize * 1.3846153846) + texture(source, uv - stepSize * 1.3846153846)) *
                 0.3162162162 +
             (texture(source, uv + stepSize * 3.2307692308) + texture(source, uv - stepSize * 3.2307692308)) *
                 0.0702702703;
}
#endif

#ifdef compositeFragment
uniform sampler2D bloom;
uniform float strength;

vec3 encode(vec3 c) {
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}

// The picture texture is sRGB, so it samples decoded; the sum is encoded as an sRGB drawable would.
void compositeFragmentMain() {
    vec3 c = clamp(texture(source, uv).rgb + texture(bloom, uv).rgb * strength, 0.0, 1.0);
    result = vec4(encode(c), 1.0);
}
#endif

void main() {
#if defined(cityVertex)
    cityVertexMain();
#elif defined(cityFragment)
    cityFragmentMain();
#elif defined(sheetVertex)
    sheetVertexMain();
#elif defined(sheetFragment)
    sheetFragmentMain();
#elif defined(quadVertex)
    quadVertexMain();
#elif defined(downsampleFragment)
    downsampleFragmentMain();
#elif defined(blurFragment)
    blurFragmentMain();
#elif defined(compositeFragment)
    compositeFragmentMain();
#endif
}
)GLSL";

// Builds a stage by putting defines in front of the shared source, so choosing a stage or part
// needs no text editing. For cityFragment with cityMarks the result starts with the version line,
// then defines cityMarks, then cityFragment, then the whole source. Names are pasted in unchecked:
// a misspelt entry still yields text, but with an empty main().
std::string stage(std::string_view entry, std::span<const std::string_view> parts) {
    // GLSL allows only comments and white space before the version directive, so it has to lead,
    // ahead of the defines.
    std::string text = "#version 330 core\n";
    // Parts are tested only inside the cityFragment section, so they change nothing in other
    // stages. With cityMarks, a mark flag of 0 dims the block by marking.x, 1 leaves it as it is,
    // 2 adds a solid rim and 3 a dashed one. With citySweep, the front stands at world x =
    // sweep.x; surfaces it has passed show a grid on their tops with cells of sweep.w / 28, so a
    // sweep.w of 280 gives cells of 10, and a wake that fades with distance behind the front.
    for (const std::string_view define : parts) {
        text += "#define ";
        text += define;
        // A directive runs to the end of its line, so each define needs its own newline.
        text += "\n";
    }
    // Pass exactly one entry. The defines must precede the source, because its #ifdef tests are
    // evaluated in reading order.
    text += "#define ";
    // The entry also fixes how many vertices a draw needs, since corners come from gl_VertexID.
    // cityVertex takes 30 per instance, six for each of five faces with no underside: vertex 13 is
    // in face 13 / 6 = 2, facing -x. sheetVertex takes 6. quadVertex takes 3, which land at (-1,
    // -1), (3, -1) and (-1, 3), one triangle covering the whole screen.
    text += entry;
    text += "\n";
    // Each stage receives the full text and the preprocessor drops the other sections; the uniform
    // block and glClip sit outside them and stay in every stage. In the blur, the centre weight
    // plus twice each side weight comes to 1 (0.227 + 0.632 + 0.141), so it spreads light without
    // brightening or darkening it. Changing one weight means rebalancing the others.
    text += source;
    return text;
}

} // namespace kelvarin::CityShader
