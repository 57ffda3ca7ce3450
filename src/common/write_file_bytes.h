#pragma once

#include <QByteArray>
#include <QString>

// Replaces the file at the path with the bytes, unchanged and flushed to disk; the old file stays whole
// until the new one is complete. Raises std::runtime_error naming the path and the system's reason.
void writeFileBytes(const QString &path, const QByteArray &bytes);

// Where save dialogs open: the user's documents folder, or the home folder when there is none.
QString defaultSaveFolder();
