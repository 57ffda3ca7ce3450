/*
 * Builds the PDF of a cash closing from fixed figures, writes it to a temporary folder and reads
 * it back to check what a person would see on paper. The words found on the page are put back into
 * lines, so that a label and its amount can be compared as one string. The tests cover the page
 * size, the figures, the fonts, the cutting of a long note and the proposed file name.
 */
#include "documents/day_closing_pdf_service.h"
#include "support/pdf_reader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The figures agree with each other: 12500 + 10000 + 11000 + 4000 + 6000 + 1500 = 45000, and
// counted minus expected cash is 12000 - 12500 = -500. Keep both sums true when changing a value.
DayClosing sampleClosing(const QString &note)
{
    DayClosing closing;
    closing.id = 1;
    DayClosingTotals &t = closing.totals;
    t.day = QDate(2026, 3, 14);
    t.paidOrderCount = 8;
    t.totalRevenue = 45000;
    t.cashTotal = 12500;
    t.declaredMobileTotal = 10000;
    t.mvolaTotal = 11000;
    t.orangeMoneyTotal = 4000;
    t.airtelMoneyTotal = 6000;
    t.otherTotal = 1500;
    closing.countedCash = 12000;
    closing.cashDifference = -500;
    closing.note = note;
    closing.closedAt = QDateTime(QDate(2026, 3, 14), QTime(22, 30));
    return closing;
}

// The file written to a temporary folder, for Poppler to read.
QString writePdf(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath(QStringLiteral("cloture.pdf"));
    QFile file(path);
    // A failed open or a short write gives an empty path, which the caller can test. The file is
    // closed, and so flushed, when it goes out of scope on return.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// The page's words in reading order, joined by spaces, lines by line feeds.
QString pageText(const QString &path)
{
    QList<PdfReader::Word> words = PdfReader::words(path, 1);
    std::sort(words.begin(), words.end(), [](const PdfReader::Word &a, const PdfReader::Word &b) {
        // Tops at most 2 apart count as the same line, and the left edge decides the order: words
        // at 100 and 101.5 share a line, words at 100 and 112 do not.
        if (qAbs(a.box.top() - b.box.top()) > 2)
            return a.box.top() < b.box.top();
        return a.box.left() < b.box.left();
    });
    QString text;
    // The start value is not compared with anything: the first word gets no separator and replaces
    // it.
    qreal lineTop = -100;
    for (const PdfReader::Word &word : words) {
        if (!text.isEmpty())
            text += qAbs(word.box.top() - lineTop) > 2 ? u'\n' : u' ';
        // Follows the previous word rather than the first of the line, so the separator depends on
        // the step between neighbours.
        lineTop = word.box.top();
        text += word.text;
    }
    return text;
}

} // namespace

class TestDayClosingPdfService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void onePageWithEveryFigure()
    {
        QTemporaryDir dir;
        const QString path = writePdf(dir,
            DayClosingPdfService().buildPdf(sampleClosing(QStringLiteral("Billet de 10 000 douteux mis de côté."))));
        QVERIFY(!path.isEmpty());
        QCOMPARE(PdfReader::pageCount(path), 1);
        const QSizeF size = PdfReader::pageSize(path);
        // A4 in points, with half a point of tolerance for rounding.
        QVERIFY(qAbs(size.width() - 595.28) < 0.5 && qAbs(size.height() - 841.89) < 0.5);

        // Each figure on the line of its label; grouped digits are read as separate words.
        const QStringList lines = pageText(path).split(u'\n');
        // Whole lines are compared, so a figure printed beside the wrong label, or extra text on
        // the line, fails the test.
        for (const QString &expected : {
                 QStringLiteral("Clôture de caisse du 14/03/2026"),
                 QStringLiteral("Clôturée le 14/03/2026 à 22:30"),
                 QStringLiteral("Espèces à la caisse 12 500 MGA"),
                 QStringLiteral("Mobile money déclaré à la caisse 10 000 MGA"),
                 QStringLiteral("MVola (Papi) 11 000 MGA"),
                 QStringLiteral("Orange Money (Papi) 4 000 MGA"),
                 QStringLiteral("Airtel Money (Papi) 6 000 MGA"),
                 QStringLiteral("Autres paiements 1 500 MGA"),
                 QStringLiteral("Total des commandes payées (8) 45 000 MGA"),
                 QStringLiteral("Espèces attendues 12 500 MGA"),
                 QStringLiteral("Espèces comptées 12 000 MGA"),
                 QStringLiteral("Écart -500 MGA"),
                 QStringLiteral("Billet de 10 000 douteux mis de côté."),
             })
            QVERIFY2(lines.contains(expected), qPrintable(expected + u'\n' + lines.join(u'\n')));
        // Being the last line in reading order means that nothing is printed below the signature.
        QVERIFY(lines.last().startsWith(QStringLiteral("Signature du responsable")));

        // The standard Helvetica, not embedded.
        for (const PdfReader::Font &font : PdfReader::fonts(path)) {
            QVERIFY2(font.name.startsWith(QStringLiteral("Helvetica")), qPrintable(font.name));
            QVERIFY(!font.embedded);
        }
    }

    // However long the note, the closing stays on one page, and the signature line stays on it.
    void aLongNoteIsCutOnTheOnePage()
    {
        QString note;
        // Far more lines than one page can hold, each ending in a line feed, so the note has to be
        // cut.
        for (int i = 1; i <= 80; ++i)
            note += QStringLiteral("Ligne %1 de la note du soir, assez longue pour aller à la ligne.\n").arg(i);
        // Without a space there is nowhere to wrap it, so the layout must cope with a word that
        // fits on no line.
        note += QString(300, u'x'); // a word wider than the page
        QTemporaryDir dir;
        const QString path = writePdf(dir, DayClosingPdfService().buildPdf(sampleClosing(note)));
        QCOMPARE(PdfReader::pageCount(path), 1);
        const QString text = pageText(path);
        // The words after the number keep "Ligne 10" and the like from matching, so this really
        // finds the first line.
        QVERIFY(text.contains(QStringLiteral("Ligne 1 de la note")));
        QVERIFY(!text.contains(QStringLiteral("Ligne 80 ")));
        // The ellipsis shows the reader that the note was cut; the sample note contains none
        // itself.
        QVERIFY(text.contains(u'…'));
        QVERIFY(text.split(u'\n').last().startsWith(QStringLiteral("Signature du responsable")));
    }

    void fileName()
    {
        // Year, month and day without separators: 14 March 2026 becomes 20260314. The empty note
        // has no part in the name.
        QCOMPARE(DayClosingPdfService::fileName(sampleClosing({})), QStringLiteral("cloture-20260314.pdf"));
    }
};

QTEST_MAIN(TestDayClosingPdfService)
#include "tst_day_closing_pdf_service.moc"
