/*
 * Looks up the OpenGL shading-language entry points by name through the current Qt context.
 * load_GLextension first confirms that the four required extensions appear as whole tokens in the
 * extension string. It then fills each pointer slot of the table and reports any failed lookup
 * once at the end. The free functions support it with token matching, version parsing, address
 * lookup and draining the OpenGL error queue, and they need a current context to give a real
 * answer.
 */
#include "GL_Ext_Loader.h"

#include <cstdio>
#include <cstring>

#include <QOpenGLContext>

#include <GL/glu.h>

namespace {

void print_line(const char* a, const char* b = "")
{
    std::printf("%s%s\n", a, b);
    std::fflush(stdout);
}

// Stores the looked-up entry point in `slot`; false when there is none.
template <typename Fn>
bool fetch(Fn& slot, const char* name, bool present = true)
{
    // When present is false no lookup happens and the slot is cleared, so a version too old for
    // the entry point leaves it null.
    slot = present ? reinterpret_cast<Fn>(gl_proc_address(name)) : nullptr;
    return slot != nullptr;
}

}  // namespace

GL_Ext_Loader::GL_Ext_Loader() = default;

int has_extension_token(const char* list, const char* name)
{
    // A null list, null name or empty name gives 0 without scanning.
    if (!list || !name || !*name)
        return 0;
    const std::size_t want = std::strlen(name);
    const char* p = list;
    while (*p) {
        // Tokens are split on single blanks; two blanks in a row give an empty token whose length
        // 0 never equals want, which is at least 1.
        const char* end = std::strchr(p, ' ');
        const std::size_t len = end ? std::size_t(end - p) : std::strlen(p);
        // Length is compared first, so in "GL_A GL_AB" the name GL_A matches only the first token
        // and GL_AB only the second.
        if (len == want && std::strncmp(p, name, len) == 0)
            return 1;
        if (!end)
            break;
        p = end + 1;
    }
    return 0;
}

int GL_Ext_Loader::check_GLextension(const char* name)
{
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // An empty name would match the empty token after a trailing blank.
    if (!name || !*name || !list) {
        print_line("ERROR: No extensionName or extensionList... [check_GLextension(), GL_Ext_Loader]");
        return 0;
    }
    if (has_extension_token(list, name)) {
        print_line("EXT: Using: ", name);
        return 1;
    }
    print_line("ERROR: Extension not supported: ", name);
    return 0;
}

void GL_Ext_Loader::load_GLextension()
{
    static const char* const required[] = {"GL_ARB_shader_objects", "GL_ARB_fragment_shader",
                                           "GL_ARB_vertex_shader", "GL_ARB_shading_language_100"};
    // Stops at the first missing extension, leaving shaders_available at 0 and the table
    // untouched.
    for (const char* ext : required) {
        if (!check_GLextension(ext)) {
            print_line("WARNING: OpenGL Shading Language extensions not available... "
                       "[load_GLextension(), GL_Ext_Loader]");
            return;
        }
    }
    // Set as soon as the four extensions are found, before and regardless of the lookups below.
    shaders_available = 1;

    // The ARB names are there because the extensions are; the two core entry
    // points only from the GL version that introduced them.
    bool all = true;
    all &= fetch(glCreateProgramObjectARB, "glCreateProgramObjectARB");
    all &= fetch(glCreateShaderObjectARB, "glCreateShaderObjectARB");
    all &= fetch(glDeleteObjectARB, "glDeleteObjectARB");
    all &= fetch(glDetachObjectARB, "glDetachObjectARB");
    all &= fetch(glAttachObjectARB, "glAttachObjectARB");
    all &= fetch(glShaderSourceARB, "glShaderSourceARB");
    all &= fetch(glCompileShaderARB, "glCompileShaderARB");
    all &= fetch(glLinkProgramARB, "glLinkProgramARB");
    all &= fetch(glGetInfoLogARB, "glGetInfoLogARB");
    all &= fetch(glUseProgramObjectARB, "glUseProgramObjectARB");
    all &= fetch(glGetObjectParameterivARB, "glGetObjectParameterivARB");
    all &= fetch(glGetObjectParameterfvARB, "glGetObjectParameterfvARB");
    all &= fetch(glGetUniformLocationARB, "glGetUniformLocationARB");
    all &= fetch(glBindAttribLocationARB, "glBindAttribLocationARB");
    all &= fetch(glUniform1fARB, "glUniform1fARB");
    all &= fetch(glUniform2fARB, "glUniform2fARB");
    all &= fetch(glUniform3fARB, "glUniform3fARB");
    all &= fetch(glUniform4fARB, "glUniform4fARB");
    all &= fetch(glUniform1iARB, "glUniform1iARB");
    all &= fetch(glUniform2iARB, "glUniform2iARB");
    all &= fetch(glUniform3iARB, "glUniform3iARB");
    all &= fetch(glUniform4iARB, "glUniform4iARB");
    all &= fetch(glUniform1fvARB, "glUniform1fvARB");
    all &= fetch(glUniform2fvARB, "glUniform2fvARB");
    all &= fetch(glUniform3fvARB, "glUniform3fvARB");
    all &= fetch(glUniform4fvARB, "glUniform4fvARB");
    all &= fetch(glUniform1ivARB, "glUniform1ivARB");
    all &= fetch(glUniform2ivARB, "glUniform2ivARB");
    all &= fetch(glUniform3ivARB, "glUniform3ivARB");
    all &= fetch(glUniform4ivARB, "glUniform4ivARB");
    all &= fetch(glUniformMatrix2fvARB, "glUniformMatrix2fvARB");
    all &= fetch(glUniformMatrix3fvARB, "glUniformMatrix3fvARB");
    all &= fetch(glUniformMatrix4fvARB, "glUniformMatrix4fvARB");
    all &= fetch(glVertexAttrib4fvARB, "glVertexAttrib4fvARB");
    all &= fetch(glVertexAttrib3fvARB, "glVertexAttrib3fvARB");
    all &= fetch(glVertexAttrib2fvARB, "glVertexAttrib2fvARB");
    all &= fetch(glVertexAttrib1fvARB, "glVertexAttrib1fvARB");
    all &= fetch(glVertexAttrib4fARB, "glVertexAttrib4fARB");
    all &= fetch(glVertexAttrib3fARB, "glVertexAttrib3fARB");
    all &= fetch(glVertexAttrib2fARB, "glVertexAttrib2fARB");
    all &= fetch(glVertexAttrib1fARB, "glVertexAttrib1fARB");
    all &= fetch(glVertexAttribPointerARB, "glVertexAttribPointerARB");
    all &= fetch(glEnableVertexAttribArrayARB, "glEnableVertexAttribArrayARB");
    all &= fetch(glDisableVertexAttribArrayARB, "glDisableVertexAttribArrayARB");
    // glTexImage3D is looked up only from version 1.2 and glActiveTexture from 1.3; below that the
    // slot stays null and counts as a failure.
    all &= fetch(glTexImage3D, "glTexImage3D", gl_version_at_least(1, 2));
    all &= fetch(glActiveTexture, "glActiveTexture", gl_version_at_least(1, 3));
    if (!all)
        print_line("ERROR: from GETGLPROC... [load_GLextension(), GL_Ext_Loader]");
}

int check_GLerror(const char* file, int line)
{
    int found = 0;
    // glGetError returns one queued error per call, so the loop drains them all.
    for (GLenum err = glGetError(); err != GL_NO_ERROR; err = glGetError()) {
        const GLubyte* text = gluErrorString(err);
        // gluErrorString gives null for a code it does not know, so the raw code is printed in hex
        // instead.
        if (text)
            std::printf("GLERROR: in file %s @ line: %d %s\n", file ? file : "", line,
                        reinterpret_cast<const char*>(text));
        else
            std::printf("GLERROR: in file %s @ line: %d 0x%04x\n", file ? file : "", line,
                        unsigned(err));
        found = 1;
    }
    std::fflush(stdout);
    return found;
}

QFunctionPointer gl_proc_address(const char* name)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    // Null when no context is current or no name is given.
    return context && name ? context->getProcAddress(name) : nullptr;
}

int gl_version_at_least(int major, int minor)
{
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    int have_major = 0, have_minor = 0;
    // Reads the leading major.minor: "2.1 Mesa ..." gives 2 and 1, so gl_version_at_least(1, 3) is
    // 1 because 2 > 1; a string not starting with two numbers gives 0.
    if (!version || std::sscanf(version, "%d.%d", &have_major, &have_minor) != 2)
        return 0;
    return have_major > major || (have_major == major && have_minor >= minor) ? 1 : 0;
}
