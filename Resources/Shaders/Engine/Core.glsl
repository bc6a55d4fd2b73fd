// The engine prelude, first in every stage: precision, the global block, the vertex inputs and
// the per-draw values, and the helpers every shader uses.
precision highp float;
precision highp int;
precision highp sampler2DShadow;

#include "Globals"

uniform float fv_ReceiveShadows;

#ifdef FV_VERTEX
layout(location = 0) in vec3 fv_Position;
layout(location = 1) in vec3 fv_Normal;
layout(location = 2) in vec4 fv_Color;   // white where the mesh has no colours
layout(location = 3) in vec4 fv_Uv0;
layout(location = 4) in vec4 fv_Uv1;
layout(location = 5) in vec4 fv_Uv2;
layout(location = 6) in vec4 fv_Uv3;
#ifdef INSTANCING_ON
layout(location = 8) in mat4 fv_InstanceMatrix;  // one per instance, locations 8 to 11
#else
uniform mat4 fv_ObjectToWorld;
#endif

mat4 fv_ObjectToWorldMatrix() {
#ifdef INSTANCING_ON
    return fv_InstanceMatrix;
#else
    return fv_ObjectToWorld;
#endif
}

// Normals under a matrix of rotation and (possibly uneven) scale.
vec3 fv_ObjectToWorldNormal(mat4 m, vec3 n) {
    vec3 scale2 = vec3(dot(m[0].xyz, m[0].xyz), dot(m[1].xyz, m[1].xyz), dot(m[2].xyz, m[2].xyz));
    vec3 world = mat3(m) * (n / max(scale2, vec3(1e-12)));
    float len = length(world);
    return len > 1e-8 ? world / len : vec3(0.0, 1.0, 0.0);
}
#endif

#ifdef FV_FRAGMENT
uniform sampler2DShadow fv_ShadowMap;

// 1 lit, 0 in full shadow, from four filtered taps of the shadow map.
float fv_Shadow(vec3 worldPosition) {
    if (fv_ShadowParams.y < 0.5 || fv_ReceiveShadows < 0.5) return 1.0;
    vec4 p = fv_WorldToShadow * vec4(worldPosition, 1.0);
    p.xyz /= p.w;
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
    float t = fv_ShadowParams.z * 0.5;
    float lit = texture(fv_ShadowMap, vec3(p.xy + vec2(-t, -t), p.z)) + texture(fv_ShadowMap, vec3(p.xy + vec2(t, -t), p.z)) +
                texture(fv_ShadowMap, vec3(p.xy + vec2(-t, t), p.z)) + texture(fv_ShadowMap, vec3(p.xy + vec2(t, t), p.z));
    return lit * 0.25;
}

float fv_Luma(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }
#endif
