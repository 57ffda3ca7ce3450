/*
 * Builds QR sheets for lists of tables with QrPdfService, then reads the finished PDF back and
 * compares it with what was asked for. The data-driven tests share one set of rows and run it
 * twice, once through the bytes the service returns and once through a QPrinter that writes a PDF.
 * Either way readCards() renders the pages, decodes the codes and collects the words around them,
 * and verifyCards() checks links, names, pages and positions. The remaining tests look at exact
 * geometry, fonts, an empty list, repeatable output and the encoder's error correction level and
 * size limit.
 */
#include "documents/qr_code_image.h"
#include "documents/qr_pdf_layout.h"
#include "documents/qr_pdf_service.h"
#include "support/pdf_reader.h"
#include "support/qr_decoder.h"

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

// Pages are rendered at this resolution for decoding as well as for the pixel checks, so pixel
// positions from both agree.
constexpr int kDpi = 150;
// Converts rendered pixels to PDF points: 72 / 150 = 0.48, so a 120-point code is 250 pixels wide.
constexpr qreal kPointsPerPixel = 72.0 / kDpi;
constexpr qreal kMargin = QrPdfLayout::kMargin;

// The id is 1 for each table made here; the checks compare the name and the token only.
AppTable table(const QString &name, const QString &token)
{
    AppTable table;
    table.id = 1;
    table.name = name;
    table.qrToken = token;
    return table;
}

// Counts from 1, so a count of 0 gives an empty list. For i = 2 the name is "Table 2" and the
// token "table-2-1765800000000-48212", the number being placed twice so that each token is
// distinct.
QList<AppTable> numberedTables(int count)
{
    QList<AppTable> tables;
    for (int i = 1; i <= count; ++i)
        tables.append(
            table(QStringLiteral("Table %1").arg(i), QStringLiteral("table-%1-1765800000000-4821%2").arg(i).arg(i)));
    return tables;
}

// A code read back from a page, with the texts printed above it (the name) and under it (the link).
struct PrintedCard {
    int page = 0;
    QString decoded;
    QRectF code; // in points
    QString name;
    QString link;
};

// Cards come out page by page, and within a page in the order decodeQrCodes() returns them.
// verifyCards() pairs them with the tables by index, so that order matters.
QList<PrintedCard> readCards(const QString &path)
{
    QList<PrintedCard> cards;
    const int pages = PdfReader::pageCount(path);
    for (int page = 1; page <= pages; ++page) {
        const QList<PdfReader::Word> words = PdfReader::words(path, page);
        for (const DecodedQrCode &code : decodeQrCodes(PdfReader::renderPage(path, page, kDpi))) {
            PrintedCard card;
            card.page = page;
            card.decoded = code.text;
            // The decoder reports pixels while the word boxes are in points; converting here lets
            // the two be compared directly.
            card.code = QRectF(code.bounds.left() * kPointsPerPixel, code.bounds.top() * kPointsPerPixel,
                code.bounds.width() * kPointsPerPixel, code.bounds.height() * kPointsPerPixel);
            // The words of the card's column, above the code (the name) and under it (the link).
            QList<PdfReader::Word> above;
            QList<PdfReader::Word> below;
            for (const PdfReader::Word &word : words) {
                // Keeps words whose centre lies within half a card of the code's centre. The other
                // column's centre is a full card width plus the spacing away, so its words fall
                // outside.
                if (qAbs(word.box.center().x() - card.code.center().x()) > QrPdfLayout::kCardWidth / 2)
                    continue;
                // The 60-point windows keep out text further up or down the column, and the 2
                // points absorb the rounding of the rendered code. Under the code, the height test
                // also drops the larger name of the next row's card.
                if (word.box.bottom() <= card.code.top() + 2 && word.box.top() > card.code.top() - 60)
                    above.append(word);
                else if (word.box.top() >= card.code.bottom() - 2 && word.box.top() < card.code.bottom() + 60
                    && word.box.height() < QrPdfLayout::kNameSize * 0.8) // 8-point lines, not the next name
                    below.append(word);
            }
            // Tops within 2 points count as one line and sort from left to right; otherwise the
            // higher word comes first. This puts a wrapped link back in the order it is read.
            const auto readingOrder = [](const PdfReader::Word &a, const PdfReader::Word &b) {
                if (qAbs(a.box.top() - b.box.top()) > 2)
                    return a.box.top() < b.box.top();
                return a.box.left() < b.box.left();
            };
            std::sort(above.begin(), above.end(), readingOrder);
            std::sort(below.begin(), below.end(), readingOrder);
            QStringList nameWords;
            for (const PdfReader::Word &word : above)
                nameWords.append(word.text);
            card.name = nameWords.join(u' ');
            // A link has no spaces: its lines join without any.
            for (const PdfReader::Word &word : below)
                card.link += word.text;
            cards.append(card);
        }
    }
    return cards;
}

// Returns an empty path when the file can't be opened or is written short, which callers can test.
// The QFile closes on return, so the bytes are on disk before a reader opens them; the path is
// good only while `dir` lives.
QString writeTemporary(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("qr.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

} // namespace

class TestQrPdfService : public QObject {
    Q_OBJECT

private:
    // Both data functions call this, so the file and the printer are held to the same
    // expectations. The last entry of pageOfEachCard doubles as the expected page count, so each
    // row needs at least one table.
    static void documentRows()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QList<AppTable>>("tables");
        QTest::addColumn<QList<int>>("pageOfEachCard");

        QTest::addRow("three tables on one page")
            << QStringLiteral("192.168.1.10") << 8080 << numberedTables(3) << QList<int> {1, 1, 1};
        // A page holds two columns of three cards, so the seventh card is the first to land on
        // page 2.
        QTest::addRow("seven tables flow onto a second page")
            << QStringLiteral("10.0.0.2") << 8080 << numberedTables(7) << QList<int> {1, 1, 1, 1, 1, 1, 2};
        QTest::addRow("names with accents and spaces")
            << QStringLiteral("192.168.1.10") << 8080
            << QList<AppTable> {table(QStringLiteral("Terrasse côté mer"), QStringLiteral("terrasse-cote-mer-1")),
                   table(QStringLiteral("Salle « VIP » n°2"), QStringLiteral("salle-vip-2"))}
            << QList<int> {1, 1};
        // The link has 40 characters before the token and 74 in it, too many for one line of a
        // card, so readCards() has to join several lines.
        QTest::addRow("long token wraps the link")
            << QStringLiteral("192.168.100.200") << 8080
            << QList<AppTable> {table(QStringLiteral("Bar"),
                   QStringLiteral("grande-salle-du-rez-de-chaussee-pres-du-bar-principal-1765800000000-482193"))}
            << QList<int> {1};
        QTest::addRow("IPv6 host") << QStringLiteral("2001:db8::10") << 8080 << numberedTables(1) << QList<int> {1};
        QTest::addRow("server on another port")
            << QStringLiteral("10.0.0.2") << 9181 << numberedTables(2) << QList<int> {1, 1};
    }

    // Every table has one code, in the order given, that decodes to its link, printed under it, with
    // the table's name above it.
    static void verifyCards(const QString &path, const QString &host, int port, const QList<AppTable> &tables,
        const QList<int> &pageOfEachCard, bool exactHelvetica)
    {
        const QList<PrintedCard> cards = readCards(path);
        // Comparing the sizes first keeps the indexing of `tables` and `pageOfEachCard` below in
        // range.
        QCOMPARE(cards.size(), tables.size());
        QCOMPARE(PdfReader::pageCount(path), pageOfEachCard.last());
        // A colon can only come from an IPv6 address here; without brackets its colons could not
        // be told from the one before the port.
        const QString hostInLink = host.contains(u':') ? u'[' + host + u']' : host;
        for (qsizetype i = 0; i < cards.size(); ++i) {
            const PrintedCard &card = cards.at(i);
            const QString expected
                = QStringLiteral("http://%1:%2/order?table=%3").arg(hostInLink).arg(port).arg(tables.at(i).qrToken);
            QCOMPARE(card.decoded, expected);
            // The printed link was joined from its lines, so a character lost or added at a line
            // break shows up here.
            QCOMPARE(card.link, card.decoded);
            QCOMPARE(card.name, tables.at(i).name);
            QCOMPARE(card.page, pageOfEachCard.at(i));
            // 120 points square, centred in its 220-point card.
            QVERIFY2(
                qAbs(card.code.width() - QrPdfLayout::kCodeSize) < 3, qPrintable(QString::number(card.code.width())));
            // Six cards fill a page, so i % 6 is the place on the page and its parity the column:
            // i = 3 is on the right, i = 6 starts page 2 on the left.
            const int column = (i % 6) % 2;
            const qreal centre = kMargin + column * (QrPdfLayout::kCardWidth + QrPdfLayout::kCardSpacing)
                + QrPdfLayout::kCardWidth / 2;
            // The file must be within 1.5 points, about 3 pixels; the printed version is allowed
            // 2.5.
            QVERIFY2(qAbs(card.code.center().x() - centre) < (exactHelvetica ? 1.5 : 2.5),
                qPrintable(QString::number(card.code.center().x())));
        }
    }

private Q_SLOTS:
    void everyCodeDecodesToItsPrintedLink_data() { documentRows(); }
    void everyCodeDecodesToItsPrintedLink()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QList<AppTable>, tables);
        QFETCH(QList<int>, pageOfEachCard);
        QTemporaryDir dir;
        const QString path = writeTemporary(dir, QrPdfService().buildTablesPdf(host, port, tables));
        // Stops a failed write here, before the reader is given an empty path.
        QVERIFY(!path.isEmpty());
        verifyCards(path, host, port, tables, pageOfEachCard, true);
    }

    // The printer gets the same layout as the file: printed here into Qt's own PDF output.
    void printerDrawsTheSameLayout_data() { documentRows(); }
    void printerDrawsTheSameLayout()
    {
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QList<AppTable>, tables);
        QFETCH(QList<int>, pageOfEachCard);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("printed.pdf"));
        // High resolution makes the device unit much finer than a point, so the layout has to be
        // scaled to the printer for the checks in points to hold.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setPageSize(QPageSize(QPageSize::A4));
        // With the full page, the origin is the corner of the paper; otherwise the printer's own
        // margins would shift each card.
        printer.setFullPage(true);
        QrPdfService().printTablesPdf(printer, host, port, tables);
        // The printer still exists while its file is read, so printTablesPdf() must have finished
        // the document by the time it returns.
        verifyCards(path, host, port, tables, pageOfEachCard, false);
    }

    void threeTablesGiveTitleThenTwoCardsThenOne()
    {
        const QList<AppTable> tables = numberedTables(3);
        QTemporaryDir dir;
        const QString path
            = writeTemporary(dir, QrPdfService().buildTablesPdf(QStringLiteral("192.168.1.10"), 8080, tables));

        QCOMPARE(PdfReader::pageCount(path), 1);
        const QSizeF size = PdfReader::pageSize(path);
        // A4 is 210 by 297 mm; at 72 points to 25.4 mm that makes 595.28 by 841.89.
        QVERIFY(qAbs(size.width() - 595.28) < 0.01 && qAbs(size.height() - 841.89) < 0.01);

        const QList<PdfReader::Word> words = PdfReader::words(path, 1);
        // Guards the access to the first four words, which are expected to be the title.
        QVERIFY(words.size() >= 4);
        QCOMPARE(words.at(0).text, QStringLiteral("QR"));
        QStringList title;
        for (int i = 0; i < 4; ++i)
            title.append(words.at(i).text);
        QCOMPARE(title.join(u' '), QStringLiteral("QR Codes des tables"));
        QVERIFY2(qAbs(words.at(0).box.left() - kMargin) < 1, qPrintable(QString::number(words.at(0).box.left())));
        // 22 points tall, from the top margin.
        QVERIFY(words.at(0).box.top() >= kMargin - 1 && words.at(0).box.top() < kMargin + 6);
        QVERIFY(words.at(0).box.height() > 18 && words.at(0).box.height() < 28);

        const QList<PrintedCard> cards = readCards(path);
        QCOMPARE(cards.size(), 3);
        QVERIFY(qAbs(cards.at(0).code.top() - cards.at(1).code.top()) < 1.5);
        QVERIFY(cards.at(1).code.left() > cards.at(0).code.right());
        // The second row starts below the first row's card: its code lies a card's height lower.
        QVERIFY(cards.at(2).code.top() > cards.at(0).code.bottom() + QrPdfLayout::kCardSpacing);
        // The third card wraps to the left column, under the first.
        QVERIFY(qAbs(cards.at(2).code.center().x() - cards.at(0).code.center().x()) < 1.5);

        // Each card is outlined in light grey: its left edge runs beside the code, at the margin.
        const QImage page = PdfReader::renderPage(path, 1, kDpi);
        // A pixel row through the middle of the first code, where the card's left border and the
        // blank space beside the code can both be sampled.
        const int y = qRound(cards.at(0).code.center().y() / kPointsPerPixel);
        // Starts at white and keeps the darkest pixel within 1.5 points of the margin, since the
        // thin line may fall on any of those few columns.
        int darkest = 255;
        for (int x = qRound((kMargin - 1.5) / kPointsPerPixel); x <= qRound((kMargin + 1.5) / kPointsPerPixel); ++x)
            darkest = std::min(darkest, qGray(page.pixel(x, y)));
        // A missing border would leave 255 and a black one would come close to 0, so the range
        // accepts only a grey line.
        QVERIFY2(darkest > 150 && darkest < 215, qPrintable(QString::number(darkest)));
        // And nothing but white between the border and the code.
        for (int x = qRound((kMargin + 3) / kPointsPerPixel);
             x < qRound((cards.at(0).code.left() - 2) / kPointsPerPixel); ++x)
            QCOMPARE(qGray(page.pixel(x, y)), 255);
    }

    void textUsesTheStandardHelveticaNotEmbedded()
    {
        QTemporaryDir dir;
        const QString path
            = writeTemporary(dir, QrPdfService().buildTablesPdf(QStringLiteral("10.0.0.2"), 8080, numberedTables(2)));
        const QList<PdfReader::Font> fonts = PdfReader::fonts(path);
        QStringList names;
        for (const PdfReader::Font &font : fonts) {
            names.append(font.name);
            QCOMPARE(font.type, QStringLiteral("Type 1"));
            QVERIFY2(!font.embedded, qPrintable(font.name));
        }
        // Sorted because the order of the fonts in the file doesn't matter. Comparing the whole
        // list also rejects a third font.
        names.sort();
        QCOMPARE(names, (QStringList {QStringLiteral("Helvetica"), QStringLiteral("Helvetica-Bold")}));
    }

    void noTableGivesTheTitleAlone()
    {
        QTemporaryDir dir;
        const QString path = writeTemporary(dir, QrPdfService().buildTablesPdf(QStringLiteral("10.0.0.2"), 8080, {}));
        QCOMPARE(PdfReader::pageCount(path), 1);
        QStringList texts;
        for (const PdfReader::Word &word : PdfReader::words(path, 1))
            texts.append(word.text);
        QCOMPARE(texts.join(u' '), QStringLiteral("QR Codes des tables"));
        QVERIFY(decodeQrCodes(PdfReader::renderPage(path, 1, kDpi)).isEmpty());
    }

    // Equal input must give equal bytes, so neither the current time nor a random identifier may
    // enter the document, and the first call must leave nothing behind in the service.
    void sameTablesGiveTheSameDocument()
    {
        const QrPdfService service;
        const QByteArray first = service.buildTablesPdf(QStringLiteral("10.0.0.2"), 8080, numberedTables(3));
        // Rules out two equal results that are not PDF at all, such as two empty arrays.
        QVERIFY(first.startsWith("%PDF-"));
        QCOMPARE(service.buildTablesPdf(QStringLiteral("10.0.0.2"), 8080, numberedTables(3)), first);
    }

    // Level L exactly: the encoder must not raise the level where the version has room for more.
    void codesKeepErrorCorrectionLevelLow()
    {
        // These 34 characters need version 3, which holds 53 bytes at level L and still 42 at
        // level M. An encoder left free to raise the level would therefore pick M.
        const qrcodegen::QrCode code = QrCodeImage::encode(QStringLiteral("http://10.0.0.2:8080/order?table=t"));
        QCOMPARE(int(code.getErrorCorrectionLevel()), int(qrcodegen::QrCode::Ecc::LOW));
    }

    void linkTooLongForAnyCodeFails()
    {
        // The largest QR code holds 2953 bytes at level L, so 3000 letters can't fit whatever the
        // version. The exception must reach the caller instead of a sheet lacking the code.
        const QString token(3000, u'x');
        QVERIFY_THROWS_EXCEPTION(std::length_error,
            QrPdfService().buildTablesPdf(QStringLiteral("10.0.0.2"), 8080, {table(QStringLiteral("T"), token)}));
    }
};

QTEST_MAIN(TestQrPdfService)
#include "tst_qr_pdf_service.moc"
