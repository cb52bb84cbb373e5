/*
 * Lists the renderer's start-up uniforms with their values in one table built on first use, and
 * sends each through the shader with the call its kind needs.
 */
#include "StartUniforms.h"

#include "GL_ShaderObj.h"

const std::vector<StartUniform>& start_uniforms()
{
    static const std::vector<StartUniform> table = {
        {"lighting", 1, true, {0}},
        {"tone", 1, true, {0}},
        {"boundary", 1, true, {0}},
        {"silhoutte", 1, true, {0}},
        {"toon", 1, true, {0}},
        {"boundCont", 1, false, {0.5f}},
        {"boundExp", 1, false, {1.5f}},
        {"invMaxGrad", 1, false, {1.0f}},
        {"silhCont", 1, false, {0.25f}},
        {"silhExp", 1, false, {0.005f}},
        {"toneCont", 1, false, {0.5f}},
        {"warmCol", 3, false, {0.3f, 0.3f, 0.0f}},
        {"coolCol", 3, false, {0.0f, 0.0f, 0.8f}},
        {"toonCol", 3, false, {0.8f, 0.3f, 0.3f}},
    };
    return table;
}

void send_start_uniforms(GL_ShaderObj& shader)
{
    for (const StartUniform& u : start_uniforms()) {
        // Integers go as one int from value[0], three-component entries as three floats, all
        // others as one float.
        if (u.integer)
            shader.sendUniform1i(u.name, int(u.value[0]));
        else if (u.components == 3)
            shader.sendUniform3f(u.name, u.value[0], u.value[1], u.value[2]);
        else
            shader.sendUniform1f(u.name, u.value[0]);
    }
}
