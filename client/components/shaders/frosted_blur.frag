#version 440
// One pass of a separable Gaussian blur along `direction` (texture units between taps),
// with an optional rounded-corner mask of `cornerRadius` pixels over an item of `itemSize`.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 direction;
    float spread;
    vec2 itemSize;
    float cornerRadius;
};
layout(binding = 1) uniform sampler2D source;

const int kTaps = 12;

void main()
{
    // Taps cover three sigmas on each side; `spread` is sigma in taps.
    vec4 sum = texture(source, qt_TexCoord0);
    float total = 1.0;
    float s = max(spread, 0.001);
    for (int i = 1; i <= kTaps; ++i) {
        float w = exp(-float(i * i) / (2.0 * s * s));
        vec2 offset = direction * float(i);
        sum += w * (texture(source, qt_TexCoord0 + offset) + texture(source, qt_TexCoord0 - offset));
        total += 2.0 * w;
    }
    vec4 color = sum / total;
    if (cornerRadius > 0.0) {
        vec2 p = qt_TexCoord0 * itemSize;
        vec2 q = abs(p - 0.5 * itemSize) - (0.5 * itemSize - vec2(cornerRadius));
        float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - cornerRadius;
        color *= clamp(0.5 - d, 0.0, 1.0);
    }
    fragColor = color * qt_Opacity;
}
