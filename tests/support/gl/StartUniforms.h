#pragma once

#include <vector>

class GL_ShaderObj;

// The uniforms the renderer gives the shader pair at start-up, with their
// values: tests send them to the shipped pair and read them back.
struct StartUniform {
    const char* name;
    int components;   // 1 or 3
    bool integer;
    float value[3];
};

const std::vector<StartUniform>& start_uniforms();

// Sends every start uniform through `shader`, which must be in use.
void send_start_uniforms(GL_ShaderObj& shader);
