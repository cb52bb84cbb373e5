#pragma once

// qopengl.h brings GL/gl.h together with the extension typedefs without
// clashing with Qt's own copy of glext.h.
#include <QtGui/qopengl.h>

// Finds the shading-language extensions once a context is current and fetches
// their entry points by name. Every shader call goes through this table.
class GL_Ext_Loader {
public:
    GL_Ext_Loader();

    // 1 when `name` is exactly one of the blank-separated tokens of the
    // current context's extension string.
    int check_GLextension(const char* name);

    // Checks the four extensions, sets shaders_available and fills the table.
    void load_GLextension();

    int shaders_available = 0;

    PFNGLCREATEPROGRAMOBJECTARBPROC glCreateProgramObjectARB = nullptr;
    PFNGLCREATESHADEROBJECTARBPROC glCreateShaderObjectARB = nullptr;
    PFNGLDELETEOBJECTARBPROC glDeleteObjectARB = nullptr;
    PFNGLDETACHOBJECTARBPROC glDetachObjectARB = nullptr;
    PFNGLATTACHOBJECTARBPROC glAttachObjectARB = nullptr;
    PFNGLSHADERSOURCEARBPROC glShaderSourceARB = nullptr;
    PFNGLCOMPILESHADERARBPROC glCompileShaderARB = nullptr;
    PFNGLLINKPROGRAMARBPROC glLinkProgramARB = nullptr;
    PFNGLGETINFOLOGARBPROC glGetInfoLogARB = nullptr;
    PFNGLUSEPROGRAMOBJECTARBPROC glUseProgramObjectARB = nullptr;
    PFNGLGETOBJECTPARAMETERIVARBPROC glGetObjectParameterivARB = nullptr;
    PFNGLGETOBJECTPARAMETERFVARBPROC glGetObjectParameterfvARB = nullptr;
    PFNGLGETUNIFORMLOCATIONARBPROC glGetUniformLocationARB = nullptr;
    PFNGLBINDATTRIBLOCATIONARBPROC glBindAttribLocationARB = nullptr;

    PFNGLUNIFORM1FARBPROC glUniform1fARB = nullptr;
    PFNGLUNIFORM2FARBPROC glUniform2fARB = nullptr;
    PFNGLUNIFORM3FARBPROC glUniform3fARB = nullptr;
    PFNGLUNIFORM4FARBPROC glUniform4fARB = nullptr;
    PFNGLUNIFORM1IARBPROC glUniform1iARB = nullptr;
    PFNGLUNIFORM2IARBPROC glUniform2iARB = nullptr;
    PFNGLUNIFORM3IARBPROC glUniform3iARB = nullptr;
    PFNGLUNIFORM4IARBPROC glUniform4iARB = nullptr;
    PFNGLUNIFORM1FVARBPROC glUniform1fvARB = nullptr;
    PFNGLUNIFORM2FVARBPROC glUniform2fvARB = nullptr;
    PFNGLUNIFORM3FVARBPROC glUniform3fvARB = nullptr;
    PFNGLUNIFORM4FVARBPROC glUniform4fvARB = nullptr;
    PFNGLUNIFORM1IVARBPROC glUniform1ivARB = nullptr;
    PFNGLUNIFORM2IVARBPROC glUniform2ivARB = nullptr;
    PFNGLUNIFORM3IVARBPROC glUniform3ivARB = nullptr;
    PFNGLUNIFORM4IVARBPROC glUniform4ivARB = nullptr;
    PFNGLUNIFORMMATRIX2FVARBPROC glUniformMatrix2fvARB = nullptr;
    PFNGLUNIFORMMATRIX3FVARBPROC glUniformMatrix3fvARB = nullptr;
    PFNGLUNIFORMMATRIX4FVARBPROC glUniformMatrix4fvARB = nullptr;

    PFNGLVERTEXATTRIB4FVARBPROC glVertexAttrib4fvARB = nullptr;
    PFNGLVERTEXATTRIB3FVARBPROC glVertexAttrib3fvARB = nullptr;
    PFNGLVERTEXATTRIB2FVARBPROC glVertexAttrib2fvARB = nullptr;
    PFNGLVERTEXATTRIB1FVARBPROC glVertexAttrib1fvARB = nullptr;
    PFNGLVERTEXATTRIB4FARBPROC glVertexAttrib4fARB = nullptr;
    PFNGLVERTEXATTRIB3FARBPROC glVertexAttrib3fARB = nullptr;
    PFNGLVERTEXATTRIB2FARBPROC glVertexAttrib2fARB = nullptr;
    PFNGLVERTEXATTRIB1FARBPROC glVertexAttrib1fARB = nullptr;
    PFNGLVERTEXATTRIBPOINTERARBPROC glVertexAttribPointerARB = nullptr;
    PFNGLENABLEVERTEXATTRIBARRAYARBPROC glEnableVertexAttribArrayARB = nullptr;
    PFNGLDISABLEVERTEXATTRIBARRAYARBPROC glDisableVertexAttribArrayARB = nullptr;
    PFNGLTEXIMAGE3DPROC glTexImage3D = nullptr;
    PFNGLACTIVETEXTUREPROC glActiveTexture = nullptr;
};

// Prints one "GLERROR: in file ..." line per pending OpenGL error; 1 when
// there was any.
int check_GLerror(const char* file, int line);

// 1 when `name` is exactly one of the blank-separated tokens of `list`
// (a longer token that merely starts with `name` does not count).
int has_extension_token(const char* list, const char* name);

// The current context's entry point `name`, or null. Mesa answers non-null
// even for names it does not have: decide availability from the version
// and the extension string, not from this pointer alone.
QFunctionPointer gl_proc_address(const char* name);

// 1 when the current context's GL_VERSION is at least major.minor.
int gl_version_at_least(int major, int minor);
