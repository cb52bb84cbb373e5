#pragma once

class QByteArray;
class QImage;
class QSaveFile;
class QString;

// Commits a QSaveFile only when everything written to it reached its
// temporary. QSaveFile::commit writes out what it still buffers (every
// write under 16 KiB stays buffered until then) but renames the temporary
// into place even when that write fails (a full disk, a file-size limit):
// the target would be cut short and the save reported as done. A failed
// write here cancels the commit: the target stays as it was.
bool flush_and_commit(QSaveFile& file);

// Commits `first` and then `second`, two files that belong together (a RAW
// header and its data), each flushed first. When `second` cannot be
// committed, the file that `first` replaced is put back, so that a failure
// leaves the old pair whole. False when either was not committed.
bool commit_pair(QSaveFile& first, QSaveFile& second);

// Writes `bytes` to a temporary file beside `name` and renames it over
// `name`: a failed write leaves any old file whole. False on any failure.
bool write_file_replacing(const QString& name, const QByteArray& bytes);

// Writes `picture` in `format` (a Qt image format name such as "PNG")
// through a temporary that replaces `name` only when the whole picture was
// written: a failure leaves an existing file as it was. False for a null
// picture (nothing is written) and for any failure.
bool save_image_whole(const QImage& picture, const QString& name, const char* format);
