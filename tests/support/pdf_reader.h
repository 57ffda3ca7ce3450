#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

// Reads a PDF file back with Poppler's command-line tools (poppler-utils), as a reader would see it.
namespace PdfReader {

struct Word {
    QString text;
    QRectF box; // in points from the page's top left
};

struct Font {
    QString name;
    QString type;
    bool embedded = false;
};

int pageCount(const QString &path);
// The first page's size in points.
QSizeF pageSize(const QString &path);
// The words of a page (1-based) with their boxes.
QList<Word> words(const QString &path, int page);
// The fonts the document uses.
QList<Font> fonts(const QString &path);
// The page (1-based) rendered at the resolution given (dots per inch).
QImage renderPage(const QString &path, int page, int dpi);

} // namespace PdfReader
