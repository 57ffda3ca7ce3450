/*
 * Writes a file whole or not at all through QSaveFile, turning a failed open, write or commit into
 * an exception, and picks the folder where save dialogs start.
 */
#include "common/write_file_bytes.h"

#include <QDir>
#include <QSaveFile>
#include <QStandardPaths>

#include <stdexcept>

void writeFileBytes(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    const auto fail = [&](const QString &reason) {
        throw std::runtime_error(QStringLiteral("%1 : %2").arg(QDir::toNativeSeparators(path), reason).toStdString());
    };
    if (!file.open(QIODevice::WriteOnly))
        fail(file.errorString());
    if (file.write(bytes) != bytes.size()) {
        // Copied before cancelWriting(), so the reason reported is that of the failed write.
        const QString reason = file.errorString();
        file.cancelWriting();
        fail(reason);
    }
    // Flushes and syncs the temporary file, then renames it over the target.
    if (!file.commit())
        fail(file.errorString());
}

QString defaultSaveFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(documents).exists() ? documents : QDir::homePath();
}
