/*
 * Checks the shader object against a live GL context. The shipped volumeall pair must compile,
 * link and read back the renderer's start-up uniforms. Compile and link failures must print their
 * logs, and source files must be read whole with line ends translated. A missing file, an absent
 * uniform or an empty entry point must end the process with code 1. The fixture loads the
 * extension entry points with stdout captured and gives the loader to the shader object before any
 * install. Death tests reroute the child's stdout to stderr so EXPECT_EXIT can match the printed
 * messages.
 */
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "GLTest.h"
#include "GL_Ext_Loader.h"
#include "GL_ShaderObj.h"
#include "StartUniforms.h"

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

const char* const kVertex =
    "void main() { gl_Position = ftransform(); }\n";
// invMaxGrad is declared but never read, so linking gives it no location.
const char* const kFragment =
    "uniform float used;\n"
    "uniform float invMaxGrad;\n"   // declared, never used: no location
    "void main() { gl_FragColor = vec4(used); }\n";

// A failed ASSERT here returns only from this helper, not from the test.
void write_file(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Death-test children print to stdout: send it to stderr, where the
// expectation looks, and never wait for a key.
void prepare_child()
{
    // Flushing before the dup2 sends already buffered output to the old stdout instead of into
    // stderr.
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    // With stdin at /dev/null, any read returns end-of-file instead of waiting.
    if (std::FILE* in = std::freopen("/dev/null", "r", stdin))
        (void)in;
}

}  // namespace

class ShaderObjTest : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        if (HasFatalFailure())
            return;
        // Capturing keeps the loader's printout out of the test log.
        CaptureStdout();
        loader.load_GLextension();
        GetCapturedStdout();
        ASSERT_EQ(loader.shaders_available, 1);
        // The shader object reaches the ARB entry points through this loader, so it must be set
        // before install.
        shader.loader = &loader;
    }

    GL_Ext_Loader loader;
    GL_ShaderObj shader;
};

// The shipped pair compiles and links, every uniform the renderer sets has
// a location, and the renderer's start-up values read back.
TEST_F(ShaderObjTest, ShippedPairHasEveryUniformAndKeepsItsValues)
{
    std::string vertex, fragment;
    CaptureStdout();
    ASSERT_EQ(shader.readShaderSource("Shaders/volumeall", vertex, fragment), 1);
    const int linked = shader.install(vertex.c_str(), fragment.c_str());
    shader.use();
    send_start_uniforms(shader);
    // The capture runs until after the uniforms are sent, so any lookup errors they print are
    // checked too.
    const std::string out = GetCapturedStdout();
    ASSERT_EQ(linked, 1) << out;
    EXPECT_NE(out.find("SHADERS: Loaded successfully... Shaders/volumeall.vert\n"
                       "SHADERS: Loaded successfully... Shaders/volumeall.frag\n"),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("can't find"), std::string::npos) << out;
    EXPECT_EQ(out.find("GLERROR"), std::string::npos) << out;

    // The ARB query functions are looked up at run time, and both must resolve before any value is
    // read back.
    auto get_f = reinterpret_cast<PFNGLGETUNIFORMFVARBPROC>(gl_proc_address("glGetUniformfvARB"));
    auto get_i = reinterpret_cast<PFNGLGETUNIFORMIVARBPROC>(gl_proc_address("glGetUniformivARB"));
    ASSERT_TRUE(get_f && get_i);
    for (const StartUniform& u : start_uniforms()) {
        const int location = shader.uniform_location(u.name);
        ASSERT_NE(location, -1) << u.name;
        // Integer uniforms are compared with value[0] cast to int. Float uniforms are compared
        // component by component, up to `components`.
        if (u.integer) {
            GLint value = -1;
            get_i(shader.program, location, &value);
            EXPECT_EQ(value, int(u.value[0])) << u.name;
        } else {
            GLfloat value[4] = {-1, -1, -1, -1};
            get_f(shader.program, location, value);
            for (int c = 0; c < u.components; ++c)
                EXPECT_FLOAT_EQ(value[c], u.value[c]) << u.name << "[" << c << "]";
        }
    }
    shader.unuse();
}

TEST_F(ShaderObjTest, CompileFailureIsReportedWithLogAndCreatesNoProgram)
{
    CaptureStdout();
    // A compile error returns 0 and creates no program, but both shader objects exist and the log
    // names the bad identifier.
    const int linked = shader.install("void main() { gl_Position = nonsense; }\n", kFragment);
    const std::string out = GetCapturedStdout();
    EXPECT_EQ(linked, 0);
    EXPECT_EQ(shader.program, 0u);
    EXPECT_NE(shader.vertex_shader, 0u);
    EXPECT_NE(shader.fragment_shader, 0u);
    EXPECT_NE(out.find("SHADERS: Log: "), std::string::npos) << out;
    EXPECT_NE(out.find("nonsense"), std::string::npos) << out;
}

TEST_F(ShaderObjTest, LinkFailureIsReportedWithLog)
{
    CaptureStdout();
    // `missing` is declared but never defined, so compiling succeeds and linking fails after the
    // program has been created.
    const int linked = shader.install(
        kVertex, "float missing();\nvoid main() { gl_FragColor = vec4(missing()); }\n");
    const std::string out = GetCapturedStdout();
    EXPECT_EQ(linked, 0);
    EXPECT_NE(shader.program, 0u);
    EXPECT_NE(out.find("SHADERS: Log: "), std::string::npos) << out;
    EXPECT_NE(out.find("missing"), std::string::npos) << out;
}

// Sources are read whole; text mode drops the carriage returns.
TEST(ShaderFiles, ReadWholeFilesAndTranslateLineEnds)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        std::string text;
    };
    const Case cases[] = {
        {"empty", QByteArray(), ""},
        {"plain", QByteArray("void main() {}\n"), "void main() {}\n"},
        {"windows line ends", QByteArray("a\r\nb\r\n"), "a\nb\n"},
        {"large", QByteArray(200000, 'x'), std::string(200000, 'x')},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = dir.filePath(QStringLiteral("pair"));
    GL_ShaderObj shader;
    for (const Case& c : cases) {
        write_file(base + ".vert", c.bytes);
        write_file(base + ".frag", c.bytes);
        // shaderSize reports the byte count plus one: a 15-byte file gives 16.
        EXPECT_EQ(shader.shaderSize(base, SHADER_VERTEX), c.bytes.size() + 1) << c.what;
        // Starting from "stale" shows that reading replaces the strings' contents rather than
        // appending to them.
        std::string vertex = "stale", fragment = "stale";
        CaptureStdout();
        EXPECT_EQ(shader.readShaderSource(base, vertex, fragment), 1) << c.what;
        GetCapturedStdout();
        EXPECT_EQ(vertex, c.text) << c.what;
        EXPECT_EQ(fragment, c.text) << c.what;
    }
    std::string text;
    EXPECT_EQ(shader.read_shader_file(dir.filePath("absent"), SHADER_VERTEX, text, 10), -1);
}

using ShaderObjDeathTest = ShaderObjTest;

// Reading needs no context: nothing is compiled before the files are found.
TEST(ShaderFilesDeathTest, MissingFragmentFileEndsWithCodeOne)
{
    // The threadsafe style re-runs the test binary to produce the child.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir("Shaders"));
    const QString base = dir.filePath("Shaders/volumeall");
    write_file(base + ".vert", "void main() { gl_Position = ftransform(); }\n");
    GL_ShaderObj shader;
    std::string vertex, fragment;
    // The printf shows only if readShaderSource returns. The pattern requires the error to be the
    // final line, so the child must exit with code 1 inside the call.
    EXPECT_EXIT(
        {
            prepare_child();
            shader.readShaderSource(base, vertex, fragment);
            std::printf("SHADERS: went on\n");
            std::exit(0);
        },
        testing::ExitedWithCode(1),
        "ERROR: Shader file not found\\.\\.\\..*/Shaders/volumeall\\.frag "
        "\\[shaderSize\\(\\), GL_ShaderOBJ\\]\n$");
}

// A uniform the program declares but never uses has no location: the
// setter ends the program with both messages.
TEST_F(ShaderObjDeathTest, UnusedUniformEndsTheProgramAtItsSetter)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CaptureStdout();
    const int linked = shader.install(kVertex, kFragment);
    GetCapturedStdout();
    ASSERT_EQ(linked, 1);
    shader.use();
    EXPECT_EXIT(
        {
            prepare_child();
            shader.sendUniform1f("used", 1.0f);
            shader.sendUniform1f("invMaxGrad", 1.0f);
            std::exit(0);
        },
        testing::ExitedWithCode(1),
        "Error: can't find uniform variable \"invMaxGrad\"\n"
        "ERROR: Cannot find variable\\.\\.\\. invMaxGrad\\[sendUniform1f\\(\\), GL_ShaderOBJ\\]\n$");
}

// A slot left empty by a failed lookup is never called.
TEST_F(ShaderObjDeathTest, EmptyEntryPointEndsTheProgramInsteadOfCallingIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    CaptureStdout();
    ASSERT_EQ(shader.install(kVertex, kFragment), 1);
    GetCapturedStdout();
    shader.use();
    // Emptying this loader slot makes sendUniform2f end the process rather than call it.
    loader.glUniform2fARB = nullptr;
    EXPECT_EXIT(
        {
            prepare_child();
            shader.sendUniform2f("used", 1.0f, 2.0f);
            std::exit(0);
        },
        testing::ExitedWithCode(1),
        "ERROR: from GETGLPROC\\.\\.\\. \\[sendUniform2f\\(\\), GL_ShaderOBJ\\]\n$");
}
