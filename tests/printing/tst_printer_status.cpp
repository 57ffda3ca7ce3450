/*
 * Checks how a one-byte printer answer becomes status flags, and how the flags of several answers
 * combine. The same byte means different things depending on which status was asked for, so each
 * row pairs a kind with an answer. A byte without the fixed bit pattern counts as no answer, and
 * without an answer the printer is never ready.
 */
#include "printing/printer_status.h"

#include <QTest>

using Kind = EscPos::StatusKind;

// Qt needs this declaration before the enum can be used as a test data column and read back with
// QFETCH.
Q_DECLARE_METATYPE(EscPos::StatusKind)

class TestPrinterStatus : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decode_data();
    void decode();
    void answersAddUp();
};

void TestPrinterStatus::decode_data()
{
    QTest::addColumn<EscPos::StatusKind>("kind");
    QTest::addColumn<int>("answer");
    // Expected flags, in order: answered, offline, cover open, paper out, paper near end, error.
    QTest::addColumn<QString>("flags");
    QTest::addColumn<bool>("ready");

    QTest::addRow("printer on line") << Kind::printer << 0x12 << "A....." << true;
    // 0x12 is an answer with nothing to report. Here bit 3 (0x08) is added, which means off line
    // for this kind.
    QTest::addRow("printer off line") << Kind::printer << 0x1A << "AO...." << false;
    // 0x16 adds bit 2 (0x04). Under this kind it sets no flag; the same byte means an open cover
    // or low paper under the others.
    QTest::addRow("drawer signal alone") << Kind::printer << 0x16 << "A....." << true;
    QTest::addRow("nothing stops printing") << Kind::offline << 0x12 << "A....." << true;
    QTest::addRow("cover open") << Kind::offline << 0x16 << "A.C..." << false;
    // Bit 3 is set as in the off-line answer, but for this kind it must not stop printing.
    QTest::addRow("feed button held") << Kind::offline << 0x1A << "A....." << true;
    QTest::addRow("stopped at paper end") << Kind::offline << 0x32 << "A..P.." << false;
    // 0x56 is 0x12 with 0x04 and 0x40, so two flags come out of one byte.
    QTest::addRow("error while cover opened") << Kind::offline << 0x56 << "A.C..E" << false;
    QTest::addRow("no error") << Kind::error << 0x12 << "A....." << true;
    QTest::addRow("cutter jammed") << Kind::error << 0x1A << "A....E" << false;
    QTest::addRow("unrecoverable error") << Kind::error << 0x32 << "A....E" << false;
    QTest::addRow("head too hot") << Kind::error << 0x52 << "A....E" << false;
    QTest::addRow("paper adequate") << Kind::paper << 0x12 << "A....." << true;
    QTest::addRow("near end, both bits") << Kind::paper << 0x1E << "A...N." << true;
    // One of the two near-end bits is enough. Low paper is only a warning, so the printer stays
    // ready.
    QTest::addRow("near end, one sensor") << Kind::paper << 0x16 << "A...N." << true;
    QTest::addRow("paper out, both bits") << Kind::paper << 0x72 << "A..P.." << false;
    QTest::addRow("paper out, one sensor") << Kind::paper << 0x32 << "A..P.." << false;
    // The two paper flags are independent: 0x7E has all four paper bits and sets both.
    QTest::addRow("paper out and near end") << Kind::paper << 0x7E << "A..PN." << false;
    // Bytes without the fixed bits are not answers (line noise, a printer that echoes, another protocol).
    QTest::addRow("zero byte") << Kind::paper << 0x00 << "......" << false;
    // A valid answer has bits 1 and 4 set and bits 0 and 7 clear. 0xFF has every bit set, so it
    // must not be read as every fault at once.
    QTest::addRow("all bits") << Kind::offline << 0xFF << "......" << false;
    QTest::addRow("bit 4 missing") << Kind::printer << 0x02 << "......" << false;
    QTest::addRow("bit 0 set") << Kind::offline << 0x13 << "......" << false;
}

void TestPrinterStatus::decode()
{
    QFETCH(EscPos::StatusKind, kind);
    QFETCH(int, answer);
    QFETCH(QString, flags);
    QFETCH(bool, ready);

    // The column is an int so that the rows can be written as plain numbers; the values all fit
    // one byte.
    const PrinterStatus status = PrinterStatus::decode(kind, static_cast<unsigned char>(answer));
    // Packs the flags into one text in the column's order, so a failure shows all six together.
    const QString actual = QString(status.answered ? u'A' : u'.') + (status.offline ? u'O' : u'.')
        + (status.coverOpen ? u'C' : u'.') + (status.paperOut ? u'P' : u'.') + (status.paperNearEnd ? u'N' : u'.')
        + (status.error ? u'E' : u'.');
    QCOMPARE(actual, flags);
    QCOMPARE(status.readyToPrint(), ready);
}

void TestPrinterStatus::answersAddUp()
{
    const PrinterStatus online = PrinterStatus::decode(Kind::printer, 0x12);
    const PrinterStatus nearEnd = PrinterStatus::decode(Kind::paper, 0x1E);
    const PrinterStatus coverOpen = PrinterStatus::decode(Kind::offline, 0x16);
    const PrinterStatus noAnswer = PrinterStatus::decode(Kind::paper, 0x00);

    // merged() returns a new status and leaves both operands as they were, so online can be used
    // again below.
    const PrinterStatus lowPaper = online.merged(nearEnd);
    QVERIFY(lowPaper.readyToPrint());
    QVERIFY(lowPaper.paperNearEnd);
    // One answer that stops printing outweighs the good ones merged with it.
    QVERIFY(!lowPaper.merged(coverOpen).readyToPrint());
    // A garbled answer adds nothing, and alone tells nothing.
    QVERIFY(online.merged(noAnswer).readyToPrint());
    // A default status carries no answer either, so merging two of them still doesn't make the
    // printer ready.
    QVERIFY(!noAnswer.merged(PrinterStatus {}).readyToPrint());
}

QTEST_GUILESS_MAIN(TestPrinterStatus)
#include "tst_printer_status.moc"
