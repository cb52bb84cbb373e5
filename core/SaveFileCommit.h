#pragma once

class QSaveFile;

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
