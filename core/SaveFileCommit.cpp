#include "SaveFileCommit.h"

#include <cstdio>

#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>

namespace {

// Keeps an existing file under a second name in its folder (a hard link,
// else a copy) while it is being replaced, so that it can be put back.
class KeptFile {
public:
    explicit KeptFile(const QString& path) : path_(path)
    {
        if (!QFileInfo::exists(path)) {
            ok_ = true;   // nothing to keep
            return;
        }
        const QByteArray from = QFile::encodeName(path);
        for (int i = 0; i < 100 && !ok_; ++i) {
            backup_ = path + QStringLiteral(".keep%1").arg(i);
            const QByteArray to = QFile::encodeName(backup_);
            ok_ = ::link(from.constData(), to.constData()) == 0 || QFile::copy(path, backup_);
        }
        if (!ok_)
            backup_.clear();
    }
    ~KeptFile()
    {
        if (!backup_.isEmpty())
            QFile::remove(backup_);
    }
    KeptFile(const KeptFile&) = delete;
    KeptFile& operator=(const KeptFile&) = delete;

    bool ok() const { return ok_; }

    // Puts the kept file back in its place; without one, removes what took it.
    void restore()
    {
        if (backup_.isEmpty()) {
            QFile::remove(path_);
            return;
        }
        if (std::rename(QFile::encodeName(backup_).constData(), QFile::encodeName(path_).constData()) == 0)
            backup_.clear();
    }

private:
    QString path_;
    QString backup_;
    bool ok_ = false;
};

} // namespace

bool flush_and_commit(QSaveFile& file)
{
    if (!file.flush())
        file.cancelWriting();
    return file.commit();
}

bool commit_pair(QSaveFile& first, QSaveFile& second)
{
    // Both are written out before anything is replaced; a QSaveFile that is
    // not committed drops its temporary when it goes.
    if (!first.flush() || !second.flush())
        return false;
    KeptFile old_first(first.fileName());
    if (!old_first.ok() || !first.commit())
        return false;
    if (!second.commit()) {
        old_first.restore();
        return false;
    }
    return true;
}

bool write_file_replacing(const QString& name, const QByteArray& bytes)
{
    QSaveFile file(name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && flush_and_commit(file);
}

bool save_image_whole(const QImage& picture, const QString& name, const char* format)
{
    if (picture.isNull())
        return false;
    // Encoded in memory first, so that a full disk fails our write and not
    // the encoder's: Qt's PNG writer leaks its row table when libpng's
    // write fails.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, format))
        return false;
    return write_file_replacing(name, bytes);
}
