/*
 * Checks the way from ESC/POS bytes to a readable ticket and then to a picture. The reader tests
 * compare token kinds, with the bytes fed whole and one at a time. The ticket tests read the
 * sample tickets back and compare them with literal text for both paper widths, and short byte
 * sequences cover the printer's own habits such as wrapping and resets. The picture tests measure
 * dark pixels at positions worked out from the line grid, so they depend on the number of lines in
 * the samples.
 */
#include "esc_pos_reader.h"
#include "printed_ticket.h"
#include "printing/esc_pos.h"
#include "sample_tickets.h"
#include "ticket_image.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Joins the kinds into one line, so that a failed comparison shows the whole sequence.
QString tokenKinds(const QList<EscPosToken> &tokens)
{
    // Indexed by the numeric value of the token's kind: the names must stay in the order of that
    // enumeration, and a new kind needs a name here.
    static const char *const names[] = {
        "text", "lf", "init", "codepage", "bold", "mode", "size", "align", "feed", "cut", "drawer", "status", "other"};
    QStringList kinds;
    for (const EscPosToken &token : tokens)
        kinds.append(QLatin1String(names[static_cast<int>(token.kind)]));
    return kinds.join(u' ');
}

// Dark pixels of a rectangle of the picture.
int inkIn(const QImage &image, const QRect &area)
{
    int ink = 0;
    // Clipping keeps pixel() inside the picture; an area wholly outside it counts as 0.
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            // Grey values run from 0 (black) to 255 (white), so the darker half counts as ink and
            // faint edges of smoothed letters do not.
            if (qGray(image.pixel(x, y)) < 128)
                ++ink;
        }
    }
    return ink;
}

// Dots from the first to the last row with ink between two rows.
int inkHeight(const QImage &image, int top, int bottom)
{
    int first = -1;
    int last = -1;
    // The bottom row is excluded. Blank rows between the first and last inked row count towards
    // the height: ink on rows 20 and 43 gives 24.
    for (int y = top; y < bottom; ++y) {
        if (inkIn(image, QRect(0, y, image.width(), 1)) > 0) {
            if (first < 0)
                first = y;
            last = y;
        }
    }
    // No ink at all gives 0.
    return first < 0 ? 0 : last - first + 1;
}

} // namespace

// Qt Test pairs the slots by name: each slot ending in _data fills the rows with which the slot of
// the same name is run.
class TestPrintedTicket : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readerFindsCommands_data();
    void readerFindsCommands();
    void kitchenTicket_data();
    void kitchenTicket();
    void receipt_data();
    void receipt();
    void printerBehaviour_data();
    void printerBehaviour();
    void pictures_data();
    void pictures();
};

void TestPrintedTicket::readerFindsCommands_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("kinds");

    QTest::addRow("ticket start") << QByteArray::fromHex("1b401b7413") << "init codepage";
    // In a C++ literal, \x takes in all hex digits that follow; the m after \x8A is not one, so
    // the escape ends where it should.
    QTest::addRow("text and line feeds") << QByteArray("Caf\x82\ncr\x8Ame\n") << "text lf text lf";
    // A pulse time of 0x10 0x04 must not read as a status request.
    QTest::addRow("drawer pulse holding DLE EOT") << QByteArray::fromHex("1b700010041b4501") << "drawer bold";
    // The letter A shows where the reader ends the command. This form has one byte more than the
    // next one; a reader that took the same extra byte there would swallow the A and report no
    // text.
    QTest::addRow("cut with feed") << QByteArray::fromHex("1d564200") + "A"
                                   << "cut text";
    QTest::addRow("cut without feed") << QByteArray::fromHex("1d5601") + "A"
                                      << "cut text";
    QTest::addRow("status requests") << QByteArray::fromHex("100401100404") << "status status";
    QTest::addRow("sizes and modes") << QByteArray::fromHex("1d21111b21381b6101") << "size mode align";
    // Commands the reader has no kind for must still be skipped at their full length, so that the
    // x after them comes out as text.
    QTest::addRow("unknown commands") << QByteArray::fromHex("1b4d011b7a1d4c0000") + "x"
                                      << "other other other text";
}

void TestPrintedTicket::readerFindsCommands()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, kinds);

    // Two separate readers are used because a reader keeps an unfinished command between calls to
    // feed().
    EscPosReader whole;
    QCOMPARE(tokenKinds(whole.feed(bytes) + whole.finish()), kinds);

    // The same bytes one at a time, as a slow network gives them: commands are finished by later bytes.
    EscPosReader byteByByte;
    QList<EscPosToken> tokens;
    for (const char byte : bytes)
        tokens += byteByByte.feed(QByteArray(1, byte));
    tokens += byteByByte.finish();
    QString joined = tokenKinds(tokens);
    // Fed byte by byte, a run of text can come out as several tokens, so repeated ones are merged
    // before comparing: "text text text text lf" becomes "text lf".
    joined.replace(QRegularExpression(QStringLiteral("(text )+")), QStringLiteral("text "));
    // The last token has no space after it, so the first pattern leaves "text text" at the end of
    // the line; this one reduces it to a single "text".
    joined.replace(QRegularExpression(QStringLiteral("(text)( text)+$")), QStringLiteral("text"));
    QCOMPARE(joined, kinds);
}

void TestPrintedTicket::kitchenTicket_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("marked");

    // Centring counts columns, not letters: "Terrasse 4" has 10 letters at double width, so 20
    // columns, and (32 - 20) / 2 gives 6 spaces. An odd remainder rounds down: the 23 characters
    // of the next line get 4 spaces. The note wraps inside its indent of 2, so its second line is
    // indented as well.
    QTest::addRow("58 mm") << 32
                           << QStringLiteral("      <2x2>Terrasse 4</2x2>\n"
                                             "    Commande n° 128 · 19:42\n"
                                             "--------------------------------\n"
                                             "2 x Poisson grillé à la vanille\n"
                                             "et au citron vert\n"
                                             "<b>  Note : sans piment, sauce à</b>\n"
                                             "<b>  part « maison »</b>\n"
                                             "1 x Crème brûlée\n"
                                             "3 x Brochettes de zébu\n"
                                             "<b>  Bien cuites - très chaudes...</b>\n"
                                             "--------------------------------\n"
                                             "[coupe partielle]\n");
    // The first dish has 49 characters and still wraps, while the note, 43 characters and an
    // indent of 2, now fits on one line. The dash and the ellipsis of the sample are expected as
    // "-" and "...".
    QTest::addRow("80 mm") << 48
                           << QStringLiteral("              <2x2>Terrasse 4</2x2>\n"
                                             "            Commande n° 128 · 19:42\n"
                                             "------------------------------------------------\n"
                                             "2 x Poisson grillé à la vanille et au citron\n"
                                             "vert\n"
                                             "<b>  Note : sans piment, sauce à part « maison »</b>\n"
                                             "1 x Crème brûlée\n"
                                             "3 x Brochettes de zébu\n"
                                             "<b>  Bien cuites - très chaudes...</b>\n"
                                             "------------------------------------------------\n"
                                             "[coupe partielle]\n");
}

void TestPrintedTicket::kitchenTicket()
{
    QFETCH(int, columns);
    QFETCH(QString, marked);

    const PrintedTicket ticket = PrintedTicket::read(sampleKitchenTicket(columns), columns);
    QCOMPARE(ticket.markedText(), marked);
    // The plain text must equal the marked text without its bold and size tags, so the expected
    // ticket is written only once. The line for the cut is no such tag and stays in both.
    QCOMPARE(ticket.text(), QString(marked).remove(QRegularExpression(QStringLiteral("</?(b|2x2)>"))));
}

void TestPrintedTicket::receipt_data()
{
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("marked");

    // An amount moves to a line of its own when name and amount leave no room for a gap: "3 x
    // Brochettes de zébu" has 22 characters and "27 000 MGA" has 10, which already fill the 32
    // columns.
    QTest::addRow("58 mm") << 32
                           << QStringLiteral("       <2x2>Chez Lova</2x2>\n"
                                             "              Reçu\n"
                                             "        12/03/2025 19:58\n"
                                             "Commande                  n° 128\n"
                                             "Reçu                   n° R-0057\n"
                                             "Table                 Terrasse 4\n"
                                             "--------------------------------\n"
                                             "2 x Poisson grillé à la vanille\n"
                                             "  ................... 36 000 MGA\n"
                                             "1 x Crème brûlée ..... 8 500 MGA\n"
                                             "3 x Brochettes de zébu\n"
                                             "  ................... 27 000 MGA\n"
                                             "================================\n"
                                             "<b>Total                 71 500 MGA</b>\n"
                                             "Paiement                 Espèces\n"
                                             "\n"
                                             "    Merci de votre visite !\n"
                                             "[tiroir-caisse]\n"
                                             "[coupe totale]\n");
    // On 48 columns each item keeps its amount beside it: 31 characters of name, a space, 5 dots,
    // a space and 10 characters of amount make exactly 48.
    QTest::addRow("80 mm") << 48
                           << QStringLiteral("               <2x2>Chez Lova</2x2>\n"
                                             "                      Reçu\n"
                                             "                12/03/2025 19:58\n"
                                             "Commande                                  n° 128\n"
                                             "Reçu                                   n° R-0057\n"
                                             "Table                                 Terrasse 4\n"
                                             "------------------------------------------------\n"
                                             "2 x Poisson grillé à la vanille ..... 36 000 MGA\n"
                                             "1 x Crème brûlée ..................... 8 500 MGA\n"
                                             "3 x Brochettes de zébu .............. 27 000 MGA\n"
                                             "================================================\n"
                                             "<b>Total                                 71 500 MGA</b>\n"
                                             "Paiement                                 Espèces\n"
                                             "\n"
                                             "            Merci de votre visite !\n"
                                             "[tiroir-caisse]\n"
                                             "[coupe totale]\n");
}

void TestPrintedTicket::receipt()
{
    QFETCH(int, columns);
    QFETCH(QString, marked);

    const PrintedTicket ticket = PrintedTicket::read(sampleReceipt(columns), columns);
    QCOMPARE(ticket.markedText(), marked);
}

void TestPrintedTicket::printerBehaviour_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    // A reset followed by the choice of the code page; the rows without accents use it too, so
    // that they differ from a normal ticket in one point only.
    const QByteArray start = QByteArray::fromHex("1b401b7413");
    // Without a code page the accented bytes are expected as question marks, which makes a missing
    // selection visible in the text.
    QTest::addRow("code page never selected") << QByteArray::fromHex("1b40") + "Caf\x82 cr\x8Ame\n"
                                              << "Caf? cr?me\n";
    // The second reset undoes the selection made in the start sequence, so the accents are lost
    // although a code page was chosen once.
    QTest::addRow("code page lost by a reset") << start + QByteArray::fromHex("1b40") + "\x82t\x82\n"
                                               << "?t?\n";
    // The 40 letters break after 32 and the other 8 go on the next line; nothing is cut off.
    QTest::addRow("line longer than the paper") << start + QByteArray(40, 'x') + "\n"
                                                << QString(32, u'x') + u'\n' + QString(8, u'x') + u'\n';
    // Each letter takes two columns, so a line of 32 columns holds 16 of the 20 letters.
    QTest::addRow("double width fills twice as fast") << start + QByteArray::fromHex("1d2110") + QByteArray(20, 'y')
            + "\n" << QString(16, u'y') + u'\n' + QString(4, u'y') + u'\n';
    // The padding is 32 - 3 = 29 spaces.
    QTest::addRow("right alignment") << start + QByteArray::fromHex("1b6102") + "fin\n" << QString(29, u' ') + "fin\n";
    // The feed of 3 also ends the line in progress: the first step finishes "a" and the other two
    // give empty lines.
    QTest::addRow("feed lines") << start + "a" + QByteArray::fromHex("1b6403") + "b\n"
                                << "a\n\n\nb\n";
    // Text still waiting when the bytes end is printed as a full line.
    QTest::addRow("last line without line feed") << start + "Merci"
                                                 << "Merci\n";
}

void TestPrintedTicket::printerBehaviour()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    // The expected texts are worked out for 32 columns.
    QCOMPARE(PrintedTicket::read(bytes, 32).text(), text);
}

void TestPrintedTicket::pictures_data()
{
    QTest::addColumn<int>("paper");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("dots");
    QTest::addColumn<int>("totalTop");

    // Each column is 12 dots wide: 32 x 12 = 384 and 48 x 12 = 576. The top of the total is the
    // margin of 16, 60 dots for the large name and 30 for every line between. On the wide paper 10
    // lines make 16 + 60 + 300 = 376; on the narrow one two amounts take a line of their own,
    // which adds 60. A line added to the sample receipt above the total moves both numbers.
    QTest::addRow("58 mm") << 58 << 32 << 384 << 436;
    QTest::addRow("80 mm") << 80 << 48 << 576 << 376;
}

void TestPrintedTicket::pictures()
{
    QFETCH(int, paper);
    QFETCH(int, columns);
    QFETCH(int, dots);
    QFETCH(int, totalTop);

    const PrintedTicket kitchen = PrintedTicket::read(sampleKitchenTicket(columns), columns);
    const PrintedTicket receipt = PrintedTicket::read(sampleReceipt(columns), columns);
    const QImage kitchenImage = TicketImage::render(kitchen, dots);
    const QImage receiptImage = TicketImage::render(receipt, dots);
    QCOMPARE(kitchenImage.width(), dots);
    QCOMPARE(receiptImage.width(), dots);

    // For a person to look at: PRINTER_SANDBOX_SAMPLES=<folder> keeps the pictures.
    if (const QString folder = qEnvironmentVariable("PRINTER_SANDBOX_SAMPLES"); !folder.isEmpty()) {
        // Creates missing parent folders too, and an existing folder is no error.
        QDir().mkpath(folder);
        QVERIFY(kitchenImage.save(QDir(folder).filePath(QStringLiteral("kitchen-%1mm.png").arg(paper))));
        QVERIFY(receiptImage.save(QDir(folder).filePath(QStringLiteral("receipt-%1mm.png").arg(paper))));
        QFile kitchenText(QDir(folder).filePath(QStringLiteral("kitchen-%1mm.txt").arg(paper)));
        QVERIFY(kitchenText.open(QIODevice::WriteOnly));
        kitchenText.write(kitchen.markedText().toUtf8());
        QFile receiptText(QDir(folder).filePath(QStringLiteral("receipt-%1mm.txt").arg(paper)));
        QVERIFY(receiptText.open(QIODevice::WriteOnly));
        receiptText.write(receipt.markedText().toUtf8());
    }

    // The large table name stands twice as tall as the line under it.
    const int margin = 16;
    // The large line fills the first 60 dots under the margin and the normal line the next 30.
    const int largeHeight = inkHeight(kitchenImage, margin, margin + 60);
    const int normalHeight = inkHeight(kitchenImage, margin + 60, margin + 90);
    // The lower limit of 10 keeps an empty picture from passing, since 0 is greater than 2 x 0 -
    // 4. The 4 dots are a tolerance for rounding in the letter shapes: a normal height of 20 asks
    // for at least 37.
    QVERIFY2(normalHeight > 10 && largeHeight > 2 * normalHeight - 4,
        qPrintable(QStringLiteral("%1 and %2 dots tall").arg(largeHeight).arg(normalHeight)));
    // The ruler runs from edge to edge.
    const int rulerTop = margin + 60 + 30;
    // The ruler is the third line, at 16 + 60 + 30 = 106. Each area is one column wide and one
    // line high, so a ruler that is one character short fails.
    QVERIFY(inkIn(kitchenImage, QRect(0, rulerTop, 12, 30)) > 0);
    QVERIFY(inkIn(kitchenImage, QRect(dots - 12, rulerTop, 12, 30)) > 0);
    // The total ends in the last column of the paper and starts in the first.
    QVERIFY(inkIn(receiptImage, QRect(dots - 12, totalTop, 12, 30)) > 0);
    QVERIFY(inkIn(receiptImage, QRect(0, totalTop, 12, 30)) > 0);
    // The line above the total is the ruler of equals signs, which leaves the top of its cell
    // blank. Finding no ink there ties the total to its place on the line grid, and not just to
    // some ink nearby.
    QCOMPARE(inkIn(receiptImage, QRect(0, totalTop - 30, 12, 4)), 0);
}

QTEST_MAIN(TestPrintedTicket)
#include "tst_printed_ticket.moc"
