// Volume illustration on view-aligned slices of the 3D texture: Phong
// lighting from light 0, Gooch tone shading, boundary and silhouette
// enhancement of the opacity, and toon banding. The normal is the negated
// gradient of the voxel intensity.
#version 110

uniform sampler3D volume;   // unit 0, never set by the renderer

uniform int lighting;
uniform int tone;
uniform int boundary;
uniform int silhoutte;
uniform int toon;

uniform float boundCont;
uniform float boundExp;
uniform float invMaxGrad;
uniform float silhCont;
uniform float silhExp;
uniform float toneCont;

uniform vec3 warmCol;
uniform vec3 coolCol;
uniform vec3 toonCol;

varying vec3 texCoord;
varying vec3 eyePos;

// One voxel of a 256 grid: the cube the slices cut is 256 units wide.
const float delta = 1.0 / 256.0;

float intensity(vec3 p)
{
    vec4 v = texture3D(volume, p);
    return (v.r + v.g + v.b) / 3.0;
}

void main()
{
    vec4 colour = texture3D(volume, texCoord);

    // Central differences in texture space, then into eye space: the
    // texture matrix maps eye-aligned coordinates into the texture, so the
    // gradient comes back through its transpose.
    vec3 grad = vec3(
        intensity(texCoord + vec3(delta, 0.0, 0.0)) - intensity(texCoord - vec3(delta, 0.0, 0.0)),
        intensity(texCoord + vec3(0.0, delta, 0.0)) - intensity(texCoord - vec3(0.0, delta, 0.0)),
        intensity(texCoord + vec3(0.0, 0.0, delta)) - intensity(texCoord - vec3(0.0, 0.0, delta))) * 0.5;
    vec3 gradEye = (vec4(grad, 0.0) * gl_TextureMatrix[0]).xyz;
    float gradLen = length(gradEye);
    float gradMag = clamp(gradLen * invMaxGrad, 0.0, 1.0);

    // A flat region has no gradient: treat it as facing the viewer.
    vec3 N = gradLen > 1e-6 ? -gradEye / gradLen : vec3(0.0, 0.0, 1.0);
    vec3 V = vec3(0.0, 0.0, 1.0);   // orthographic view along -z
    vec4 lightPos = gl_LightSource[0].position;
    vec3 L = normalize(lightPos.w == 0.0 ? lightPos.xyz : lightPos.xyz - eyePos);
    float NdotL = dot(N, L);

    vec3 rgb = colour.rgb;
    float alpha = colour.a;

    if (lighting == 1) {
        vec3 H = normalize(L + V);
        vec3 ambient = gl_LightModel.ambient.rgb * gl_FrontMaterial.ambient.rgb
                       + gl_LightSource[0].ambient.rgb * gl_FrontMaterial.ambient.rgb;
        vec3 diffuse = gl_LightSource[0].diffuse.rgb * gl_FrontMaterial.diffuse.rgb * max(NdotL, 0.0);
        float shine = max(gl_FrontMaterial.shininess, 1.0);
        vec3 specular = gl_LightSource[0].specular.rgb * gl_FrontMaterial.specular.rgb
                        * pow(max(dot(N, H), 0.0), shine);
        rgb = rgb * (ambient + diffuse) + specular;
    }

    if (tone == 1) {
        // Gooch: cool where the surface turns from the light, warm towards it.
        float t = (1.0 + NdotL) * 0.5;
        vec3 kCool = coolCol + toneCont * rgb;
        vec3 kWarm = warmCol + toneCont * rgb;
        rgb = mix(kCool, kWarm, t);
    }

    if (toon == 1) {
        float band = floor(max(NdotL, 0.0) * 3.0 + 0.5) / 3.0;
        rgb = toonCol * (0.4 + 0.6 * band);
    }

    if (boundary == 1) {
        // Opacity follows the gradient magnitude: surfaces stay, interiors fade.
        alpha *= (1.0 - boundCont) + boundCont * pow(gradMag, boundExp);
    }

    if (silhoutte == 1) {
        // Opacity grows where the surface is seen edge-on.
        float edge = 1.0 - abs(dot(N, V));
        alpha *= (1.0 - silhCont) + silhCont * pow(edge, silhExp);
    }

    gl_FragColor = vec4(clamp(rgb, 0.0, 1.0), clamp(alpha, 0.0, 1.0));
}
