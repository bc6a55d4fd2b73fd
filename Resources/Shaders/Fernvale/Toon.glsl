#shader Fernvale/Toon
// The world's toon look: palette or textured albedo, lens colour, banded light with shadows,
// saturation and focus dim; an inverted-hull outline from the smoothed normals of texture
// channel 3, switchable per material; a shadow caster; every pass also instanced.
#property _BaseMap Texture white
#property _BaseColor Color 1 1 1 1
#property _OutlineScale Float 1
#property _Saturation Float 1
#property _FvFocused Float 0
#property _FvLensColor Color 0 0 0 0
#property _VertexColor Float 0
#keyword _VERTEXCOLOR

#common
#include "Fernvale/ToonLighting"

// The surface colour before light: texture, tint, vertex colour, then the lens colour over it.
vec3 Albedo(vec2 uv, vec4 vertexColor) {
    vec3 base = texture(_BaseMap, uv).rgb * _BaseColor.rgb;
#ifdef _VERTEXCOLOR
    base *= mix(vec3(1.0), vertexColor.rgb, _VertexColor);
#endif
    return mix(base, _FvLensColor.rgb, _FvLensColor.a * _FvLensStrength);
}

#pass Forward
#tags LightMode=Forward
#state Cull=Back ZWrite=On ZTest=LEqual
#vertex
out vec3 worldPosition;
out vec3 worldNormal;
out vec2 uv;
out vec4 vertexColor;
void main() {
    mat4 m = fv_ObjectToWorldMatrix();
    vec4 world = m * vec4(fv_Position, 1.0);
    worldPosition = world.xyz;
    worldNormal = fv_ObjectToWorldNormal(m, fv_Normal);
    uv = fv_Uv0.xy;
    vertexColor = fv_Color;
    gl_Position = fv_MatrixVP * world;
}
#fragment
in vec3 worldPosition;
in vec3 worldNormal;
in vec2 uv;
in vec4 vertexColor;
out vec4 color;
void main() {
    vec3 albedo = Albedo(uv, vertexColor);
    vec3 lit = ToonLight(albedo, normalize(worldNormal), worldPosition, fv_Shadow(worldPosition));
    color = vec4(ToonFinish(lit, _Saturation, _FvFocused), 1.0);
}

#pass Outline
#tags LightMode=Outline
#state Cull=Front ZWrite=On ZTest=LEqual
#vertex
out vec2 uv;
out vec4 vertexColor;
void main() {
    uv = fv_Uv0.xy;
    vertexColor = fv_Color;
    // Pixels on a 1080-pixel-tall target, so the outline keeps its share of the picture.
    float width = _ToonOutlineWidth * _ToonOutlineZoomScale * _OutlineScale * (2.0 / 1080.0);
    if (width <= 0.0) {
        gl_Position = vec4(2.0, 2.0, 2.0, 1.0);  // outside the view: no outline at all
        return;
    }
    mat4 m = fv_ObjectToWorldMatrix();
    vec3 smoothed = dot(fv_Uv3.xyz, fv_Uv3.xyz) > 0.0 ? fv_Uv3.xyz : fv_Normal;
    vec4 clip = fv_MatrixVP * (m * vec4(fv_Position, 1.0));
    vec2 direction = (fv_MatrixVP * vec4(fv_ObjectToWorldNormal(m, smoothed), 0.0)).xy * fv_ScreenParams.xy;
    float len = length(direction);
    if (len > 1e-6) clip.xy += direction / len * vec2(fv_ScreenParams.y * fv_ScreenParams.z, 1.0) * width * clip.w;
    gl_Position = clip;
}
#fragment
in vec2 uv;
in vec4 vertexColor;
out vec4 color;
void main() {
    vec3 tinted = mix(_ToonOutlineColor.rgb, Albedo(uv, vertexColor) * 0.4, _ToonOutlineTint);
    color = vec4(ToonFinish(tinted, _Saturation, _FvFocused), 1.0);
}

#pass ShadowCaster
#tags LightMode=ShadowCaster
#state Cull=Back ZWrite=On ZTest=LEqual
#vertex
void main() {
    gl_Position = fv_MatrixVP * (fv_ObjectToWorldMatrix() * vec4(fv_Position, 1.0));
}
#fragment
void main() {}
