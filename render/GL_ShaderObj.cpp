/*
 * Builds a shader program from a pair of source files, base.vert and base.frag, and sends uniforms
 * to it, with every OpenGL call taken from the loader's table. readShaderSource sizes and reads
 * both files. install compiles the two sources, links them into program and prints each info log,
 * and use or unuse make the program current or clear it. The uniform setters look each name up in
 * program at call time; the ARB uniform calls act on the program in use, so use comes first. A
 * missing entry point, unreadable file or unknown uniform ends the program through fatal_exit.
 */
#include "GL_ShaderObj.h"

#include <cstdio>
#include <new>
#include <vector>

#include <QFile>

#include "Platform.h"

// Pending OpenGL errors are printed with this unit's name and the line.
#define CHECK_GL() check_GLerror("GL_ShaderObj.cpp", __LINE__)

namespace {

QString shader_file_name(const QString& base, int kind)
{
    // Any other kind returns the base name unchanged.
    if (kind == SHADER_VERTEX)
        return base + QStringLiteral(".vert");
    if (kind == SHADER_FRAGMENT)
        return base + QStringLiteral(".frag");
    return base;
}

QByteArray printable(const QString& name)
{
    // encodeName turns the name into the local 8-bit file-name encoding for printing with %s.
    return QFile::encodeName(name);
}

// The entry point in `slot`; an empty slot (failed lookup) must not be
// called, so the program ends as for any other start-up failure.
template <typename Fn>
Fn entry(const GL_Ext_Loader* loader, Fn GL_Ext_Loader::*slot, const char* tag)
{
    // A null loader is treated like an empty slot.
    Fn fn = loader ? loader->*slot : nullptr;
    if (!fn) {
        std::printf("ERROR: from GETGLPROC... [%s, GL_ShaderOBJ]\n", tag);
        fatal_exit(1);
    }
    return fn;
}

}  // namespace

qint64 GL_ShaderObj::shaderSize(const QString& base, int kind)
{
    const QString name = shader_file_name(base, kind);
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::printf("ERROR: Shader file not found...%s [shaderSize(), GL_ShaderOBJ]\n",
                    printable(name).constData());
        fatal_exit(1);
    }
    const qint64 size = file.size();
    // The count returned is one above the file size; a negative size from Qt comes back as -1,
    // which readShaderSource treats as failure.
    return size < 0 ? -1 : size + 1;
}

// Returns -1 when the file will not open, 0 on a read error and 1 when the text was read.
int GL_ShaderObj::read_shader_file(const QString& base, int kind, std::string& text, qint64 size)
{
    QFile file(shader_file_name(base, kind));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    // Text mode turns "\r\n" into "\n": the text may be shorter than the file.
    const QByteArray data = file.read(qMax<qint64>(size, 0));
    text.assign(data.constData(), std::size_t(data.size()));
    return file.error() == QFileDevice::NoError ? 1 : 0;
}

int GL_ShaderObj::readShaderSource(const QString& base, std::string& vertex, std::string& fragment)
{
    // Both sizes are taken first; shaderSize itself ends the program when either file cannot be
    // opened.
    const qint64 vertex_size = shaderSize(base, SHADER_VERTEX);
    const qint64 fragment_size = shaderSize(base, SHADER_FRAGMENT);
    const QByteArray name = printable(base);
    if (vertex_size < 0 || fragment_size < 0) {
        std::printf("ERROR: Cannot determine size of the shader... %s [readShaderSource(), GL_ShaderOBJ]\n",
                    name.constData());
        fatal_exit(1);
    }
    if (read_shader_file(base, SHADER_VERTEX, vertex, vertex_size) != 1) {
        std::printf("ERROR: Cannot read the file... %s.vert [readShaderSource(), GL_ShaderOBJ]\n",
                    name.constData());
        fatal_exit(1);
    }
    if (read_shader_file(base, SHADER_FRAGMENT, fragment, fragment_size) != 1) {
        std::printf("ERROR: Cannot read the file... %s.frag [readShaderSource(), GL_ShaderOBJ]\n",
                    name.constData());
        fatal_exit(1);
    }
    std::printf("SHADERS: Loaded successfully... %s.vert\n", name.constData());
    std::printf("SHADERS: Loaded successfully... %s.frag\n", name.constData());
    std::fflush(stdout);
    return 1;
}

int GL_ShaderObj::install(const char* vertex_source, const char* fragment_source)
{
    const char* tag = "install()";
    auto create_shader = entry(loader, &GL_Ext_Loader::glCreateShaderObjectARB, tag);
    auto shader_source = entry(loader, &GL_Ext_Loader::glShaderSourceARB, tag);
    auto compile = entry(loader, &GL_Ext_Loader::glCompileShaderARB, tag);
    auto parameter = entry(loader, &GL_Ext_Loader::glGetObjectParameterivARB, tag);

    vertex_shader = create_shader(GL_VERTEX_SHADER_ARB);
    fragment_shader = create_shader(GL_FRAGMENT_SHADER_ARB);

    // A null source is sent as an empty string, so the pointer handed to OpenGL is never null.
    const GLcharARB* sources[2] = {vertex_source ? vertex_source : "",
                                   fragment_source ? fragment_source : ""};
    const GLhandleARB shaders[2] = {vertex_shader, fragment_shader};
    GLint compiled[2] = {0, 0};
    for (int i = 0; i < 2; ++i)
        shader_source(shaders[i], 1, &sources[i], nullptr);   // lengths by terminator
    // Both shaders are compiled and their logs printed before the result is judged, so one failed
    // compile still shows the other's messages.
    for (int i = 0; i < 2; ++i) {
        compile(shaders[i]);
        CHECK_GL();
        parameter(shaders[i], GL_OBJECT_COMPILE_STATUS_ARB, &compiled[i]);
        shader_info(shaders[i]);
    }
    // A failed compile returns 0 before any program object is made, leaving program unchanged.
    if (!compiled[0] || !compiled[1])
        return 0;

    auto attach = entry(loader, &GL_Ext_Loader::glAttachObjectARB, tag);
    auto link = entry(loader, &GL_Ext_Loader::glLinkProgramARB, tag);
    // The creator is fetched and called in one expression; entry ends the program first if the
    // slot is empty.
    program = entry(loader, &GL_Ext_Loader::glCreateProgramObjectARB, tag)();
    attach(program, vertex_shader);
    attach(program, fragment_shader);
    link(program);
    CHECK_GL();
    GLint linked = 0;
    parameter(program, GL_OBJECT_LINK_STATUS_ARB, &linked);
    shader_info(program);
    // 1 only when the link succeeded; compile and link messages have already gone to stdout.
    return linked != 0 ? 1 : 0;
}

void GL_ShaderObj::shader_info(GLhandleARB object)
{
    const char* tag = "shader_info()";
    auto parameter = entry(loader, &GL_Ext_Loader::glGetObjectParameterivARB, tag);
    CHECK_GL();
    GLint length = 0;
    parameter(object, GL_OBJECT_INFO_LOG_LENGTH_ARB, &length);
    CHECK_GL();
    // OpenGL counts the terminating null in the log length, so a length of 0 or less means there
    // is no log and nothing is printed.
    if (length > 0) {
        std::vector<GLcharARB> log;
        try {
            // The length comes from the driver, so a failed allocation is reported and ends the
            // program instead of escaping as an exception.
            log.resize(std::size_t(length));
        } catch (const std::bad_alloc&) {
            std::printf("ERROR: Could not allocate InfoLog buffer... [shader_info(), GL_ShaderOBJ]\n");
            fatal_exit(1);
        }
        GLsizei written = 0;
        entry(loader, &GL_Ext_Loader::glGetInfoLogARB, tag)(object, length, &written, log.data());
        // written is clamped to 0..length, so the %.*s below never reads past the buffer whatever
        // the driver reports, and the log needs no terminator.
        written = qBound<GLsizei>(0, written, length);
        std::printf("SHADERS: Log: %.*s\n", int(written), log.data());
        std::fflush(stdout);
    }
    CHECK_GL();
}

void GL_ShaderObj::use()
{
    // Passing program makes it current for drawing and for the uniform setters.
    entry(loader, &GL_Ext_Loader::glUseProgramObjectARB, "use()")(program);
}

void GL_ShaderObj::unuse()
{
    // 0 returns to fixed-function drawing.
    entry(loader, &GL_Ext_Loader::glUseProgramObjectARB, "unuse()")(0);
}

int GL_ShaderObj::uniform_location(const char* name)
{
    if (!name)
        name = "";
    const int location =
        entry(loader, &GL_Ext_Loader::glGetUniformLocationARB, "uniform_location()")(program, name);
    // OpenGL returns -1 for a name the linked program does not have, including a uniform the
    // compiler dropped as unused.
    if (location == -1) {
        std::printf("Error: can't find uniform variable \"%s\"\n", name);
        std::fflush(stdout);
    }
    CHECK_GL();
    return location;
}

int GL_ShaderObj::setter_location(const char* name, const char* tag)
{
    const int location = uniform_location(name);
    // Unlike uniform_location, which only prints, a missing uniform here ends the program.
    if (location == -1) {
        std::printf("ERROR: Cannot find variable... %s[%s, GL_ShaderOBJ]\n", name ? name : "", tag);
        fatal_exit(1);
    }
    return location;
}

// Each setter asks for the location anew; the renderer sends uniforms only
// at start-up and when a toggle changes.
#define UNIFORM_SETTER(setter, slot, params, ...)                                   \
    void GL_ShaderObj::setter params                                                \
    {                                                                               \
        const int location = setter_location(name, #setter "()");                   \
        entry(loader, &GL_Ext_Loader::slot, #setter "()")(location, __VA_ARGS__);   \
    }

// Each line below defines one sendUniform member: it looks up name and then calls the matching
// table entry with the location followed by the listed arguments, so sendUniform3f("c", 1, 2, 3)
// becomes glUniform3fARB(location of c, 1, 2, 3); the matrix setters turn transpose into GL_TRUE
// or GL_FALSE.
UNIFORM_SETTER(sendUniform1f, glUniform1fARB, (const char* name, float v0), v0)
UNIFORM_SETTER(sendUniform2f, glUniform2fARB, (const char* name, float v0, float v1), v0, v1)
UNIFORM_SETTER(sendUniform3f, glUniform3fARB, (const char* name, float v0, float v1, float v2), v0, v1, v2)
UNIFORM_SETTER(sendUniform4f, glUniform4fARB,
               (const char* name, float v0, float v1, float v2, float v3), v0, v1, v2, v3)
UNIFORM_SETTER(sendUniform1i, glUniform1iARB, (const char* name, int v0), v0)
UNIFORM_SETTER(sendUniform2i, glUniform2iARB, (const char* name, int v0, int v1), v0, v1)
UNIFORM_SETTER(sendUniform3i, glUniform3iARB, (const char* name, int v0, int v1, int v2), v0, v1, v2)
UNIFORM_SETTER(sendUniform4i, glUniform4iARB, (const char* name, int v0, int v1, int v2, int v3),
               v0, v1, v2, v3)
UNIFORM_SETTER(sendUniform1fv, glUniform1fvARB, (const char* name, int count, const float* values),
               count, values)
UNIFORM_SETTER(sendUniform2fv, glUniform2fvARB, (const char* name, int count, const float* values),
               count, values)
UNIFORM_SETTER(sendUniform3fv, glUniform3fvARB, (const char* name, int count, const float* values),
               count, values)
UNIFORM_SETTER(sendUniform4fv, glUniform4fvARB, (const char* name, int count, const float* values),
               count, values)
UNIFORM_SETTER(sendUniform1iv, glUniform1ivARB, (const char* name, int count, const int* values),
               count, values)
UNIFORM_SETTER(sendUniform2iv, glUniform2ivARB, (const char* name, int count, const int* values),
               count, values)
UNIFORM_SETTER(sendUniform3iv, glUniform3ivARB, (const char* name, int count, const int* values),
               count, values)
UNIFORM_SETTER(sendUniform4iv, glUniform4ivARB, (const char* name, int count, const int* values),
               count, values)
UNIFORM_SETTER(sendUniformMatrix2fv, glUniformMatrix2fvARB,
               (const char* name, int count, bool transpose, const float* values), count,
               GLboolean(transpose ? GL_TRUE : GL_FALSE), values)
UNIFORM_SETTER(sendUniformMatrix3fv, glUniformMatrix3fvARB,
               (const char* name, int count, bool transpose, const float* values), count,
               GLboolean(transpose ? GL_TRUE : GL_FALSE), values)
UNIFORM_SETTER(sendUniformMatrix4fv, glUniformMatrix4fvARB,
               (const char* name, int count, bool transpose, const float* values), count,
               GLboolean(transpose ? GL_TRUE : GL_FALSE), values)

#undef UNIFORM_SETTER
