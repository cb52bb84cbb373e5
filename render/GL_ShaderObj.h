#pragma once

#include <string>

#include <QString>
#include <QtGlobal>

#include "GL_Ext_Loader.h"

// One vertex + fragment shader program, built and driven through the
// entry-point table of a GL_Ext_Loader. Start-up failures (missing file,
// missing uniform, missing entry point) end the program with code 1.
class GL_ShaderObj {
public:
    GL_ShaderObj() = default;

    // Reads <base>.vert and <base>.frag whole into the two strings.
    int readShaderSource(const QString& base, std::string& vertex, std::string& fragment);
    // Size in bytes of <base><suffix of kind> plus 1; ends the program when
    // the file cannot be opened.
    qint64 shaderSize(const QString& base, int kind);
    // Reads at most `size` bytes of the file into `text` (line ends
    // translated): 1 read, 0 read error, -1 cannot open.
    int read_shader_file(const QString& base, int kind, std::string& text, qint64 size);

    // Compiles both sources and links them: 1 when linked.
    int install(const char* vertex_source, const char* fragment_source);
    void shader_info(GLhandleARB object);

    void use();
    void unuse();
    int uniform_location(const char* name);

    void sendUniform1f(const char* name, float v0);
    void sendUniform2f(const char* name, float v0, float v1);
    void sendUniform3f(const char* name, float v0, float v1, float v2);
    void sendUniform4f(const char* name, float v0, float v1, float v2, float v3);
    void sendUniform1i(const char* name, int v0);
    void sendUniform2i(const char* name, int v0, int v1);
    void sendUniform3i(const char* name, int v0, int v1, int v2);
    void sendUniform4i(const char* name, int v0, int v1, int v2, int v3);
    void sendUniform1fv(const char* name, int count, const float* values);
    void sendUniform2fv(const char* name, int count, const float* values);
    void sendUniform3fv(const char* name, int count, const float* values);
    void sendUniform4fv(const char* name, int count, const float* values);
    void sendUniform1iv(const char* name, int count, const int* values);
    void sendUniform2iv(const char* name, int count, const int* values);
    void sendUniform3iv(const char* name, int count, const int* values);
    void sendUniform4iv(const char* name, int count, const int* values);
    void sendUniformMatrix2fv(const char* name, int count, bool transpose, const float* values);
    void sendUniformMatrix3fv(const char* name, int count, bool transpose, const float* values);
    void sendUniformMatrix4fv(const char* name, int count, bool transpose, const float* values);

    GL_Ext_Loader* loader = nullptr;
    GLhandleARB program = 0;
    GLhandleARB vertex_shader = 0;
    GLhandleARB fragment_shader = 0;

private:
    // The location of `name` for setter `tag`; ends the program when it has none.
    int setter_location(const char* name, const char* tag);
};

// Shader kinds: the suffix appended to the base name.
enum ShaderKind { SHADER_VERTEX = 0, SHADER_FRAGMENT = 1 };
