// The toon look shared by the world's shaders: banded sun light with feathered edges, three-colour
// ambient, a specular band and a rim, then saturation and the focus dim. Every input is linear.
#ifdef FV_FRAGMENT

// Smooth 0 to 1 across an edge at `edge`, `feather` wide but never narrower than a pixel.
float ToonEdge(float edge, float feather, float value) {
    float w = max(feather, fwidth(value)) * 0.5;
    return smoothstep(edge - w, edge + w, value);
}

vec3 ToonAmbient(vec3 n) {
    return n.y >= 0.0 ? mix(fv_AmbientEquator.rgb, fv_AmbientSky.rgb, n.y) : mix(fv_AmbientEquator.rgb, fv_AmbientGround.rgb, -n.y);
}

vec3 ToonViewDirection(vec3 worldPosition) {
    return fv_CameraPosition.w > 0.5 ? -fv_CameraForward.xyz : normalize(fv_CameraPosition.xyz - worldPosition);
}

// `shadow` is 1 where the sun reaches, 0 in full cast shadow.
vec3 ToonLight(vec3 albedo, vec3 n, vec3 worldPosition, float shadow) {
    vec3 toSun = -fv_LightDirection.xyz;
    float facing = dot(n, toSun);
    // The sun's share after its shadow strength; a shadowed point counts as lit no more than
    // that, and never less than the shadow level, so shadows below the first step fall into the
    // first shade.
    float lit = mix(1.0, shadow, fv_ShadowParams.x);
    float l = min(facing * 0.5 + 0.5, max(lit, _ToonLight.z));
    float first = ToonEdge(_ToonSteps.x, _ToonSteps.y, l);
    float second = ToonEdge(_ToonSteps.z, _ToonSteps.w, l);
    vec3 band = mix(_ToonShade2.rgb, mix(_ToonShade1.rgb, vec3(1.0), first), second);
    vec3 color = albedo * (band * fv_LightColor.rgb * _ToonLight.x + ToonAmbient(n) * _ToonLight.y);

    vec3 view = ToonViewDirection(worldPosition);
    float sunSide = step(0.0, facing) * lit;
    float specular = ToonEdge(_ToonSpec.x, _ToonSpec.y, dot(n, normalize(toSun + view))) * _ToonSpec.z * sunSide;
    float rim = ToonEdge(_ToonRim.x, _ToonRim.y, 1.0 - max(dot(n, view), 0.0)) * _ToonRim.z * mix(1.0, sunSide, _ToonRim.w);
    return color + fv_LightColor.rgb * specular + _ToonRimColor.rgb * rim;
}

// Saturation on top of the world's, then the dim of everything but the focused thing.
vec3 ToonFinish(vec3 color, float saturation, float focused) {
    color = mix(vec3(fv_Luma(color)), color, _ToonSaturation * saturation);
    if (focused < 0.5) {
        vec3 dimmed = mix(vec3(fv_Luma(color)), color, _FvFocusLook.y) * _FvFocusLook.x;
        color = mix(color, dimmed, _FvFocusDim);
    }
    return max(color, vec3(0.0));
}

#endif
