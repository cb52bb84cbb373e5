// Volume slices. The texture matrix turns the texture coordinates (the
// renderer rotates the texture, not the quads); the clip vertex keeps the
// user clip planes in eye space as the fixed pipeline would.
#version 110

varying vec3 texCoord;
varying vec3 eyePos;

void main()
{
    vec4 eye = gl_ModelViewMatrix * gl_Vertex;
    gl_ClipVertex = eye;
    eyePos = eye.xyz;
    texCoord = (gl_TextureMatrix[0] * gl_MultiTexCoord0).xyz;
    gl_FrontColor = gl_Color;
    gl_Position = ftransform();
}
