// The global shader values, shared by every shader: one std140 block. The engine fills the
// fv_ values for each camera; the others are set by name (arrays always at their full length).
layout(std140) uniform FvGlobals {
    mat4 fv_MatrixV;
    mat4 fv_MatrixP;
    mat4 fv_MatrixVP;
    mat4 fv_WorldToShadow;       // world to shadow-map coordinates and depth, all in 0..1
    vec4 fv_CameraPosition;      // xyz; w 1 for an orthographic camera
    vec4 fv_CameraForward;
    vec4 fv_ScreenParams;        // target width and height in pixels, their reciprocals
    vec4 fv_Time;                // seconds since start-up, frame seconds
    vec4 fv_LightDirection;      // the direction the sun shines along; w 1 when there is a sun
    vec4 fv_LightColor;          // linear colour times intensity
    vec4 fv_ShadowParams;        // strength, 1 when the map holds shadows, texel size, 0
    vec4 fv_AmbientSky;
    vec4 fv_AmbientEquator;
    vec4 fv_AmbientGround;

    vec4 _ToonSteps;             // step1, feather1, step2, feather2
    vec4 _ToonShade1;
    vec4 _ToonShade2;
    vec4 _ToonLight;             // key light, ambient, shadow level
    vec4 _ToonSpec;              // step, feather, intensity
    vec4 _ToonRim;               // step, feather, intensity, lit side only
    vec4 _ToonRimColor;
    vec4 _ToonOutlineColor;
    vec4 _FvFocusLook;           // brightness, saturation
    vec4 _ToonWind;              // strength, speed, gust strength, gust speed
    vec4 _FvFoliageCutawayDirection;
    float _ToonSaturation;
    float _ToonOutlineWidth;     // pixels on a 1080-pixel-tall target
    float _ToonOutlineZoomScale;
    float _ToonOutlineTint;
    float _FvFocusDim;
    float _FvLensStrength;
    float _FvFoliageCutawayStrength;
    int _FvFoliageCutawayCount;
    vec4 _FvFoliageCutawayCenters[32];
    vec4 _FvFoliageCutawayExtents[32];
};
