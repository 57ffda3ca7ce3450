#pragma once

#include <QByteArray>
#include <QString>

// The jobs the stand-in printed, as files of one folder, numbered from 1 in the order they ended:
// job-0001.bin (the bytes received, status requests left out), job-0001.txt (the paper as text),
// job-0001.marked.txt (with the style tags) and job-0001.png (the paper drawn). The picture is
// written last: once it exists, the job's other files are complete.
class JobStore {
public:
    // paperMillimetres: 58 (384 dots, 32 columns) or 80 (576 dots, 48 columns).
    JobStore(const QString &directory, int paperMillimetres);

    // Writes the files of one job and returns its number. Raises std::runtime_error when it cannot.
    int store(const QByteArray &bytes);

    int count() const { return m_count; }
    const QString &directory() const { return m_directory; }
    int columns() const { return m_paperMillimetres == 58 ? 32 : 48; }
    int dots() const { return m_paperMillimetres == 58 ? 384 : 576; }
    int paperMillimetres() const { return m_paperMillimetres; }

    static QString fileName(int number, const QString &suffix);

private:
    QString m_directory;
    int m_paperMillimetres;
    int m_count = 0;
};
