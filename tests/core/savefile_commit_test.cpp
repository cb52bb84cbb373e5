// Commits through temporaries: a file is replaced only when everything
// written reached it, and a pair is replaced whole or not at all.
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "FileBytes.h"
#include "FileSizeLimit.h"
#include "SaveFileCommit.h"

namespace {

QStringList everything_in(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// A write that cannot reach the disk at commit time (here past the
// file-size limit) leaves the old file as it was: QSaveFile alone would
// put the cut file in its place and report success.
TEST(SaveFileCommit, AWriteThatFailsAtCommitReplacesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath("f.txt");
    ASSERT_TRUE(write_file_bytes(name, "old contents"));

    QSaveFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(QByteArray(100, 'n')), 100);   // buffered until the commit
    {
        FileSizeLimit limit(40);
        ASSERT_TRUE(limit.ok());
        EXPECT_FALSE(flush_and_commit(file));
    }
    EXPECT_EQ(read_file_bytes(name), "old contents");
    EXPECT_EQ(everything_in(dir.path()), QStringList{"f.txt"});
}

// The second file's commit fails after the first's (its folder has been
// moved out of the way meanwhile): the first file's old contents come back,
// byte for byte, and nothing is left beside them; without an old first
// file, the new one goes. With nothing in the way both are replaced.
TEST(SaveFileCommit, APairIsReplacedWholeOrNotAtAll)
{
    struct Case {
        const char* name;
        bool old_pair;
        bool second_fails;
    } cases[] = {
        {"over an old pair", true, true},
        {"with no old pair", false, true},
        {"nothing in the way", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
        const QString first_name = dir.filePath("pair.raw");
        const QString second_name = dir.filePath("sub/pair.dat");
        const QByteArray old_first("old data \0\1\2", 12), old_second("old header\n");
        if (c.old_pair) {
            ASSERT_TRUE(write_file_bytes(first_name, old_first));
            ASSERT_TRUE(write_file_bytes(second_name, old_second));
        }

        QSaveFile first(first_name), second(second_name);
        ASSERT_TRUE(first.open(QIODevice::WriteOnly));
        ASSERT_TRUE(second.open(QIODevice::WriteOnly));
        ASSERT_EQ(first.write("new data"), 8);
        ASSERT_EQ(second.write("new header\n"), 11);
        if (c.second_fails) {
            ASSERT_TRUE(QDir(dir.path()).rename("sub", "moved"));
        }
        EXPECT_EQ(commit_pair(first, second), !c.second_fails);
        if (c.second_fails) {
            ASSERT_TRUE(QDir(dir.path()).rename("moved", "sub"));
        }

        if (!c.second_fails) {
            EXPECT_EQ(read_file_bytes(first_name), "new data");
            EXPECT_EQ(read_file_bytes(second_name), "new header\n");
        } else if (c.old_pair) {
            EXPECT_EQ(read_file_bytes(first_name), old_first);
            EXPECT_EQ(read_file_bytes(second_name), old_second);
        } else {
            EXPECT_FALSE(QFile::exists(first_name));
        }
        const bool has_first = c.old_pair || !c.second_fails;
        EXPECT_EQ(everything_in(dir.path()), has_first ? QStringList({"pair.raw", "sub"}) : QStringList({"sub"}));
        EXPECT_EQ(everything_in(dir.filePath("sub")), c.old_pair ? QStringList({"pair.dat"}) : QStringList());
    }
}

} // namespace
