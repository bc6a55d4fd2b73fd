#shader Engine/Present
// Copies a camera's picture to its destination, scaling with bilinear filtering. The source is
// sRGB and decodes on sampling; into the window, whose framebuffer is linear, the colour is
// encoded here.
#property _MainTex Texture black
#property _EncodeSrgb Float 0
#pass Present
#state Cull=Off ZWrite=Off ZTest=Always Blend=Off
#vertex
out vec2 uv;
void main() {
    vec2 corner = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    uv = corner;
    gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);
}
#fragment
in vec2 uv;
out vec4 color;
vec3 Encode(vec3 c) {
    return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(vec3(0.0031308), c));
}
void main() {
    vec4 c = texture(_MainTex, uv);
    color = vec4(_EncodeSrgb > 0.5 ? Encode(c.rgb) : c.rgb, c.a);
}
