/*
 * Tests for the extension loader: whole-token matching in an extension list, load_GLextension
 * finding the four shading-language extensions and filling all 46 function slots, the messages
 * check_GLextension prints, check_GLerror printing and clearing a pending error, the version
 * check, and a child process with the fragment-shader extension hidden. Printed text is compared
 * exactly through gtest's stdout capture.
 */
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "GLTest.h"
#include "GL_Ext_Loader.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// One lookup: the space-separated list, the name sought, and 1 or 0 for whether the name is a
// whole token of the list.
struct TokenCase {
    const char* list;
    const char* name;
    int expected;
};

TEST(ExtensionTokens, MatchWholeTokensOnly)
{
    // A name matches only between blanks or list ends, never as a prefix of a longer token nor
    // when a token is a prefix of it; a null list or name, and an empty name even beside empty
    // tokens, give 0.
    const TokenCase cases[] = {
        {"GL_ARB_shader_objects", "GL_ARB_shader_objects", 1},
        {"GL_A GL_ARB_shader_objects GL_B", "GL_ARB_shader_objects", 1},
        {"GL_A GL_B GL_ARB_vertex_shader", "GL_ARB_vertex_shader", 1},          // last token
        {"GL_A GL_ARB_vertex_shader ", "GL_ARB_vertex_shader", 1},              // trailing blank
        {"GL_A  GL_B", "GL_B", 1},                                              // double blank
        {"GL_ARB_shader_objects_extra GL_B", "GL_ARB_shader_objects", 0},       // prefix of a longer token
        {"GL_A GL_ARB_shader_objects_extra", "GL_ARB_shader_objects", 0},       // ... as the last token
        {"GL_ARB_shader GL_B", "GL_ARB_shader_objects", 0},                     // token is a prefix of the name
        {"XGL_ARB_shader_objects", "GL_ARB_shader_objects", 0},
        {"", "GL_ARB_shader_objects", 0},                                       // empty list
        {"GL_A GL_B ", "", 0},                                                  // empty name, empty last token
        {"GL_A  GL_B", "", 0},
        {nullptr, "GL_A", 0},
        {"GL_A", nullptr, 0},
    };
    for (const TokenCase& c : cases)
        EXPECT_EQ(has_extension_token(c.list, c.name), c.expected)
            << "list \"" << (c.list ? c.list : "(null)") << "\" name \"" << (c.name ? c.name : "(null)")
            << "\"";
}

// Fixture giving the loader tests the GLTest context.
class ExtLoaderTest : public GLTest {};

// This machine (Mesa under Xvfb) offers the shading language: the loader
// reports it, says so in exactly four lines and fills every slot.
TEST_F(ExtLoaderTest, FindsShadingLanguageExtensionsAndFillsTable)
{
    GL_Ext_Loader loader;
    // Nothing is marked available before load_GLextension runs.
    EXPECT_EQ(loader.shaders_available, 0);
    CaptureStdout();
    loader.load_GLextension();
    const std::string out = GetCapturedStdout();
    // The four "Using" lines come in checking order: shader objects, fragment shader, vertex
    // shader, shading language.
    EXPECT_EQ(loader.shaders_available, 1);
    EXPECT_EQ(out,
              "EXT: Using: GL_ARB_shader_objects\n"
              "EXT: Using: GL_ARB_fragment_shader\n"
              "EXT: Using: GL_ARB_vertex_shader\n"
              "EXT: Using: GL_ARB_shading_language_100\n");

    const void* entries[] = {
        (void*)loader.glCreateProgramObjectARB, (void*)loader.glCreateShaderObjectARB,
        (void*)loader.glDeleteObjectARB, (void*)loader.glDetachObjectARB, (void*)loader.glAttachObjectARB,
        (void*)loader.glShaderSourceARB, (void*)loader.glCompileShaderARB, (void*)loader.glLinkProgramARB,
        (void*)loader.glGetInfoLogARB, (void*)loader.glUseProgramObjectARB,
        (void*)loader.glGetObjectParameterivARB, (void*)loader.glGetObjectParameterfvARB,
        (void*)loader.glGetUniformLocationARB, (void*)loader.glBindAttribLocationARB,
        (void*)loader.glUniform1fARB, (void*)loader.glUniform2fARB, (void*)loader.glUniform3fARB,
        (void*)loader.glUniform4fARB, (void*)loader.glUniform1iARB, (void*)loader.glUniform2iARB,
        (void*)loader.glUniform3iARB, (void*)loader.glUniform4iARB, (void*)loader.glUniform1fvARB,
        (void*)loader.glUniform2fvARB, (void*)loader.glUniform3fvARB, (void*)loader.glUniform4fvARB,
        (void*)loader.glUniform1ivARB, (void*)loader.glUniform2ivARB, (void*)loader.glUniform3ivARB,
        (void*)loader.glUniform4ivARB, (void*)loader.glUniformMatrix2fvARB,
        (void*)loader.glUniformMatrix3fvARB, (void*)loader.glUniformMatrix4fvARB,
        (void*)loader.glVertexAttrib4fvARB, (void*)loader.glVertexAttrib3fvARB,
        (void*)loader.glVertexAttrib2fvARB, (void*)loader.glVertexAttrib1fvARB,
        (void*)loader.glVertexAttrib4fARB, (void*)loader.glVertexAttrib3fARB,
        (void*)loader.glVertexAttrib2fARB, (void*)loader.glVertexAttrib1fARB,
        (void*)loader.glVertexAttribPointerARB, (void*)loader.glEnableVertexAttribArrayARB,
        (void*)loader.glDisableVertexAttribArrayARB, (void*)loader.glTexImage3D,
        (void*)loader.glActiveTexture,
    };
    // The count is asserted first so that the loop bound of 46 matches the table; failures name
    // slots counting from 1.
    ASSERT_EQ(sizeof(entries) / sizeof(entries[0]), 46u);
    for (std::size_t i = 0; i < 46; ++i)
        EXPECT_NE(entries[i], nullptr) << "slot " << i + 1;
}

TEST_F(ExtLoaderTest, CheckExtensionReportsEachOutcome)
{
    GL_Ext_Loader loader;
    CaptureStdout();
    // Only the exact name matches; the prefix "GL_ARB_vertex" is reported as unsupported, and an
    // empty or null name prints the same error line.
    EXPECT_EQ(loader.check_GLextension("GL_ARB_vertex_shader"), 1);
    EXPECT_EQ(loader.check_GLextension("GL_ARB_vertex"), 0);
    EXPECT_EQ(loader.check_GLextension(""), 0);
    EXPECT_EQ(loader.check_GLextension(nullptr), 0);
    EXPECT_EQ(GetCapturedStdout(),
              "EXT: Using: GL_ARB_vertex_shader\n"
              "ERROR: Extension not supported: GL_ARB_vertex\n"
              "ERROR: No extensionName or extensionList... [check_GLextension(), GL_Ext_Loader]\n"
              "ERROR: No extensionName or extensionList... [check_GLextension(), GL_Ext_Loader]\n");
}

TEST_F(ExtLoaderTest, CheckErrorPrintsPendingErrorsThenClears)
{
    glEnable(0x7fff);   // GL_INVALID_ENUM
    CaptureStdout();
    // The first call prints the pending error with its file and line and returns 1; it also clears
    // the error, so the second call finds none, returns 0 and prints nothing.
    EXPECT_EQ(check_GLerror("probe.cpp", 42), 1);
    EXPECT_EQ(check_GLerror("probe.cpp", 43), 0);
    const std::string out = GetCapturedStdout();
    EXPECT_EQ(out.rfind("GLERROR: in file probe.cpp @ line: 42 ", 0), 0u) << out;
    EXPECT_NE(out.find("invalid enumerant"), std::string::npos) << out;
    EXPECT_EQ(out.find("line: 43"), std::string::npos) << out;
}

TEST_F(ExtLoaderTest, VersionCheckFollowsContext)
{
    // The test context reports at least version 1.3 and not version 99.
    EXPECT_EQ(gl_version_at_least(1, 3), 1);
    EXPECT_EQ(gl_version_at_least(99, 0), 0);
}

// A driver without the fragment-shader extension (hidden through Mesa's
// override in a child process, before its first context): the loader stops
// at that name, warns, and leaves the table empty.
TEST(ExtLoaderDeathTest, MissingFragmentShaderExtensionStopsTheChecks)
{
    // The threadsafe style runs the death test in a fresh run of the test binary, so the child
    // sets the override before any context exists in it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child copies the captured stdout to stderr, which EXPECT_EXIT matches against the
    // pattern below, and exits 0 only when the context is valid, nothing is marked available, the
    // first slot is null and the vertex shader was never checked; the pattern escapes its dots,
    // brackets and parentheses.
    EXPECT_EXIT(
        {
            setenv("MESA_EXTENSION_OVERRIDE", "-GL_ARB_fragment_shader", 1);
            GLHarness gl(8, 8);
            GL_Ext_Loader loader;
            CaptureStdout();
            loader.load_GLextension();
            const std::string out = GetCapturedStdout();
            std::fprintf(stderr, "%s", out.c_str());
            const bool ok = gl.is_valid() && loader.shaders_available == 0
                            && loader.glCreateProgramObjectARB == nullptr
                            && out.find("GL_ARB_vertex_shader") == std::string::npos;
            std::exit(ok ? 0 : 2);
        },
        testing::ExitedWithCode(0),
        "EXT: Using: GL_ARB_shader_objects\n"
        "ERROR: Extension not supported: GL_ARB_fragment_shader\n"
        "WARNING: OpenGL Shading Language extensions not available\\.\\.\\. "
        "\\[load_GLextension\\(\\), GL_Ext_Loader\\]\n");
}
