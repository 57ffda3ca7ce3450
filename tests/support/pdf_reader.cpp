/*
 * Inspects PDF files by running the Poppler command-line tools and parsing what they print, so a
 * test can check pages, text positions, fonts and rendered pixels. Each query starts its own
 * process and blocks until it ends; nothing is cached between calls. A tool that is absent, fails
 * or takes too long raises a runtime_error, so the tools must be on the PATH. Page numbers count
 * from 1, as the tools expect.
 */
#include "support/pdf_reader.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <stdexcept>

namespace {

QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // waitForFinished is also false when the program could not start, so a missing tool ends here
    // too. The limit is 60 seconds.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error(QStringLiteral("%1 failed: %2")
                                     .arg(program, QString::fromLocal8Bit(process.readAllStandardError()))
                                     .toStdString());
    return process.readAllStandardOutput();
}

QString infoField(const QString &path, const QString &field)
{
    const QString info = QString::fromUtf8(run(QStringLiteral("pdfinfo"), {path}));
    // The multiline option lets ^ and $ match at each line of the report. The field goes into the
    // pattern unescaped, so it must hold no special characters.
    const QRegularExpression line(QStringLiteral("^%1:\\s*(.*)$").arg(field), QRegularExpression::MultilineOption);
    // A field that is not found gives an empty string, which pageCount() turns into 0.
    return line.match(info).captured(1).trimmed();
}

} // namespace

namespace PdfReader {

int pageCount(const QString &path)
{
    return infoField(path, QStringLiteral("Pages")).toInt();
}

QSizeF pageSize(const QString &path)
{
    const QRegularExpression size(QStringLiteral("([0-9.]+) x ([0-9.]+) pts"));
    // "595.276 x 841.89 pts (A4)" gives 595.276 by 841.89, in points of 1/72 inch. Without a match
    // both sides are 0.
    const QRegularExpressionMatch match = size.match(infoField(path, QStringLiteral("Page size")));
    return {match.captured(1).toDouble(), match.captured(2).toDouble()};
}

QList<Word> words(const QString &path, int page)
{
    // The same number as first and last page limits the output to one page, and "-" sends it to
    // standard output.
    const QByteArray xhtml = run(QStringLiteral("pdftotext"),
        {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
            QString::number(page), path, QStringLiteral("-")});
    QList<Word> words;
    QXmlStreamReader reader(xhtml);
    // atEnd() is also true after a parse error, so malformed output ends the loop with the words
    // found so far.
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != QLatin1String("word"))
            continue;
        // Read before readElementText(), which moves the reader on to the closing tag.
        const QXmlStreamAttributes attributes = reader.attributes();
        const qreal xMin = attributes.value(QLatin1String("xMin")).toDouble();
        const qreal yMin = attributes.value(QLatin1String("yMin")).toDouble();
        const qreal xMax = attributes.value(QLatin1String("xMax")).toDouble();
        const qreal yMax = attributes.value(QLatin1String("yMax")).toDouble();
        words.append({reader.readElementText(), QRectF(QPointF(xMin, yMin), QPointF(xMax, yMax))});
    }
    return words;
}

QList<Font> fonts(const QString &path)
{
    const QStringList lines = QString::fromUtf8(run(QStringLiteral("pdffonts"), {path})).split(u'\n');
    QList<Font> fonts;
    // Two heading lines; then name, type (may hold a space), encoding, emb, sub, uni, object, id.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList fields = lines.at(i).split(u' ', Qt::SkipEmptyParts);
        // Skips the empty piece after the final line break as well as lines too short to index
        // from the end.
        if (fields.size() < 7)
            continue;
        Font font;
        font.name = fields.first();
        // Counting from the end copes with spaces in the type. "F CID TrueType Identity-H yes yes
        // yes 12 0" has 9 fields: the 2 after the name form "CID TrueType", and field 4 is the
        // embedded flag.
        font.type = fields.mid(1, fields.size() - 7).join(u' ');
        font.embedded = fields.at(fields.size() - 5) == QLatin1String("yes");
        fonts.append(font);
    }
    return fonts;
}

QImage renderPage(const QString &path, int page, int dpi)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    // With -singlefile the tool writes exactly prefix.png, with no page number added to the name.
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"),
            QString::number(page), QStringLiteral("-l"), QString::number(page), QStringLiteral("-singlefile"), path,
            prefix});
    // The image is loaded into memory here, before the temporary directory is deleted on return.
    // At 144 dpi a page 595 points wide is about 1190 pixels wide.
    return QImage(prefix + QStringLiteral(".png"));
}

} // namespace PdfReader
