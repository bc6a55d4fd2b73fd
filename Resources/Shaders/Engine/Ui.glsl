#shader Engine/Ui
// The UI toolkit's drawing, in pixels with the origin at the top left: triangles over the glyph
// atlas (text, and painted meshes that sample its white block), and boxes drawn by signed
// distance, one instance each, exact under any scale or rotation. Colours come premultiplied, in
// the sRGB the style sheets are written in, and blend as such into the window; into an sRGB
// render texture they leave as linear, which the target encodes again.
#common
uniform vec4 _TargetSize;     // pixels: width, height, 1 / width, 1 / height
uniform float _LinearTarget;  // 1 when the target is an sRGB texture

vec4 UiClipPosition(vec2 pixel) {
    return vec4(pixel.x * _TargetSize.z * 2.0 - 1.0, 1.0 - pixel.y * _TargetSize.w * 2.0, 0.0, 1.0);
}

vec3 UiDecode(vec3 c) {
    return mix(c / 12.92, pow((c + 0.055) / 1.055, vec3(2.4)), step(vec3(0.04045), c));
}

vec3 UiEncode(vec3 c) {
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}

vec4 UiOutput(vec4 c) {
    if (_LinearTarget < 0.5 || c.a <= 0.0) return c;
    return vec4(UiDecode(c.rgb / c.a) * c.a, c.a);
}

#pass Mesh
#state Cull=Off ZWrite=Off ZTest=Always Blend=Premultiplied
#vertex
out vec2 uv;
out vec4 tint;
void main() {
    uv = fv_Uv0.xy;
    tint = fv_Color;
    gl_Position = UiClipPosition(fv_Position.xy);
}
#fragment
uniform sampler2D _Atlas;
in vec2 uv;
in vec4 tint;
out vec4 color;
void main() {
    color = UiOutput(tint * texture(_Atlas, uv).r);
}

#pass Box
#state Cull=Off ZWrite=Off ZTest=Always Blend=Premultiplied
#vertex
// Per instance: fv_Uv0 the rectangle in points, fv_Uv1 and fv_Uv2.xy the transform to pixels,
// fv_Uv2.z the image flag, fv_Uv2.w the image's opacity, fv_Uv3 the corner radii, fv_Color the fill.
layout(location = 7) in vec4 fv_BoxBorders;  // left, top, right, bottom
layout(location = 12) in vec4 fv_BoxLeftColor;
layout(location = 13) in vec4 fv_BoxTopColor;
layout(location = 14) in vec4 fv_BoxRightColor;
layout(location = 15) in vec4 fv_BoxBottomColor;
out vec2 local;  // the fragment in the box's points
flat out vec4 rect;
flat out vec4 radii;
flat out vec4 borders;
flat out vec4 fill;
flat out vec4 leftColor;
flat out vec4 topColor;
flat out vec4 rightColor;
flat out vec4 bottomColor;
flat out float image;
flat out float imageOpacity;
void main() {
    rect = fv_Uv0;
    radii = fv_Uv3;
    borders = fv_BoxBorders;
    fill = fv_Color;
    leftColor = fv_BoxLeftColor;
    topColor = fv_BoxTopColor;
    rightColor = fv_BoxRightColor;
    bottomColor = fv_BoxBottomColor;
    image = fv_Uv2.z;
    imageOpacity = fv_Uv2.w;
    mat2 toPixels = mat2(fv_Uv1.xy, fv_Uv1.zw);
    // A pixel and a half around the box, for its soft edge.
    float margin = 1.5 / max(sqrt(abs(determinant(toPixels))), 1e-6);
    vec2 corner = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));
    local = rect.xy - margin + corner * (rect.zw + 2.0 * margin);
    gl_Position = UiClipPosition(toPixels * local + fv_Uv2.xy);
}
#fragment
uniform sampler2D _Image;
uniform float _ImageSrgb;  // 1 when sampling decodes the image to linear
in vec2 local;
flat in vec4 rect;
flat in vec4 radii;
flat in vec4 borders;
flat in vec4 fill;
flat in vec4 leftColor;
flat in vec4 topColor;
flat in vec4 rightColor;
flat in vec4 bottomColor;
flat in float image;
flat in float imageOpacity;
out vec4 color;

// Signed distance to a box with a radius per corner (top-left, top-right, bottom-right,
// bottom-left); negative inside.
float RoundedBox(vec2 p, vec4 box, vec4 r) {
    vec2 halfSize = box.zw * 0.5;
    vec2 q = p - box.xy - halfSize;
    float radius = q.x < 0.0 ? (q.y < 0.0 ? r.x : r.w) : (q.y < 0.0 ? r.y : r.z);
    radius = min(radius, min(halfSize.x, halfSize.y));
    vec2 d = abs(q) - halfSize + radius;
    return length(max(d, 0.0)) + min(max(d.x, d.y), 0.0) - radius;
}

void main() {
    // One pixel, in the box's points.
    float pixel = max(length(vec2(length(dFdx(local)), length(dFdy(local)))) * 0.70710678, 1e-6);
    float outer = clamp(0.5 - RoundedBox(local, rect, radii) / pixel, 0.0, 1.0);
    vec4 innerBox = vec4(rect.xy + borders.xy, rect.zw - borders.xy - borders.zw);
    vec4 innerRadii = max(radii - vec4(max(borders.x, borders.y), max(borders.z, borders.y),
                                       max(borders.z, borders.w), max(borders.x, borders.w)), 0.0);
    float inner = innerBox.z > 0.0 && innerBox.w > 0.0
        ? clamp(0.5 - RoundedBox(local, innerBox, innerRadii) / pixel, 0.0, 1.0) : 0.0;

    // A border pixel takes the colour of its nearest side counted in border widths, which splits
    // the corners from the outer to the inner corner.
    vec4 toSide = vec4(local.x - rect.x, local.y - rect.y, rect.x + rect.z - local.x, rect.y + rect.w - local.y) /
                  max(borders, vec4(1e-6));
    vec4 side = toSide.x <= min(toSide.y, min(toSide.z, toSide.w)) ? leftColor
              : toSide.y <= min(toSide.z, toSide.w) ? topColor
              : toSide.z <= toSide.w ? rightColor : bottomColor;

    vec4 background = fill;
    if (image > 0.5) {
        vec4 picture = texture(_Image, clamp((local - innerBox.xy) / max(innerBox.zw, vec2(1e-6)), 0.0, 1.0));
        if (_ImageSrgb > 0.5) picture.rgb = UiEncode(picture.rgb);
        picture.rgb *= picture.a;
        // The fill comes faded already; the picture over it fades with it.
        background = picture * imageOpacity + fill * (1.0 - picture.a);
    }
    color = UiOutput(side * (outer - inner) + background * inner);
}
