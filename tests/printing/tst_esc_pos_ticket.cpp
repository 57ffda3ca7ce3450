/*
 * Checks the printer commands byte by byte, first one at a time and then within whole tickets. A
 * ticket gathers text and commands through chained calls, and its bytes come out in the order of
 * those calls, after a fixed start that resets the printer and selects the code page. The layout
 * depends on the paper width and on the current type size.
 */
#include "common/errors.h"
#include "printing/esc_pos.h"
#include "printing/esc_pos_ticket.h"

#include <QTest>

namespace {

// The reset, then the code page. The reset has to come first, as it would undo a code page chosen
// before it.
const QByteArray kTicketStart = QByteArray::fromHex("1b40"
                                                    "1b7413");

} // namespace

class TestEscPosTicket : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void commands_data();
    void commands();
    void kitchenTicket();
    void receiptWithDrawer();
    void largeTypeHalvesTheLine();
    void tooNarrowPaper();
};

void TestEscPosTicket::commands_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("hex");

    using namespace EscPos;
    QTest::addRow("initialise") << initialise() << QByteArray("1b40");
    QTest::addRow("code page 858") << selectCodePage() << QByteArray("1b7413");
    QTest::addRow("bold on") << bold(true) << QByteArray("1b4501");
    QTest::addRow("bold off") << bold(false) << QByteArray("1b4500");
    // The last byte holds width minus one in its high half and height minus one in its low half: 2
    // and 2 give 0x11, 2 and 1 give 0x10.
    QTest::addRow("double width and height") << characterSize(2, 2) << QByteArray("1d2111");
    QTest::addRow("double width only") << characterSize(2, 1) << QByteArray("1d2110");
    QTest::addRow("double height only") << characterSize(1, 2) << QByteArray("1d2101");
    QTest::addRow("normal size") << characterSize(1, 1) << QByteArray("1d2100");
    // Sizes are limited to the range 1 to 8: width 9 becomes 8, height 0 becomes 1, which gives
    // 0x70.
    QTest::addRow("size beyond eight") << characterSize(9, 0) << QByteArray("1d2170");
    QTest::addRow("align left") << align(Alignment::left) << QByteArray("1b6100");
    QTest::addRow("align centre") << align(Alignment::centre) << QByteArray("1b6101");
    QTest::addRow("align right") << align(Alignment::right) << QByteArray("1b6102");
    QTest::addRow("feed three lines") << feedLines(3) << QByteArray("1b6403");
    // The count is one byte, so 300 is held at 255 (ff) and doesn't wrap round to 44.
    QTest::addRow("feed beyond a byte") << feedLines(300) << QByteArray("1b64ff");
    QTest::addRow("full cut") << cut(Cut::full) << QByteArray("1d564100");
    QTest::addRow("partial cut") << cut(Cut::partial) << QByteArray("1d564200");
    QTest::addRow("drawer pulse") << openDrawer() << QByteArray("1b700019fa");
    QTest::addRow("printer status") << statusRequest(StatusKind::printer) << QByteArray("100401");
    QTest::addRow("off-line status") << statusRequest(StatusKind::offline) << QByteArray("100402");
    QTest::addRow("error status") << statusRequest(StatusKind::error) << QByteArray("100403");
    QTest::addRow("paper status") << statusRequest(StatusKind::paper) << QByteArray("100404");
}

void TestEscPosTicket::commands()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, hex);
    // Compared as hex, so that a failure shows readable text instead of control bytes.
    QCOMPARE(bytes.toHex(), hex);
}

void TestEscPosTicket::kitchenTicket()
{
    // This width gives 32 columns at normal size, the length of the ruler expected below.
    EscPosTicket ticket(EscPosTicket::kColumns58mm);
    ticket.align(EscPos::Alignment::centre)
        .large()
        .text(QStringLiteral("Table 12"))
        .large(false)
        .text(QStringLiteral("Commande n° 45 · 19:42"))
        .align(EscPos::Alignment::left)
        .ruler()
        .bold()
        .text(QStringLiteral("2 x Poisson grillé"))
        .bold(false)
        .wrapped(QStringLiteral("Sans sel, sauce à part, très cuit"), 2)
        .cut();

    // The note wraps with its indent of 2: up to "très" the line takes 30 columns, and " cuit"
    // would make 35, so it moves to the next line, indented as well. A cut() without argument is
    // the partial one (42).
    const QByteArray expected = kTicketStart
        + QByteArray::fromHex("1b6101"
                              "1d2111")
        + "Table 12\n" + QByteArray::fromHex("1d2100") + "Commande n\xF8 45 \xFA 19:42\n"
        + QByteArray::fromHex("1b6100") + QByteArray(32, '-') + "\n" + QByteArray::fromHex("1b4501")
        + "2 x Poisson grill\x82\n" + QByteArray::fromHex("1b4500") + "  Sans sel, sauce \x85 part, tr\x8As\n"
        + "  cuit\n" + QByteArray::fromHex("1d564200");
    QCOMPARE(ticket.bytes().toHex(' '), expected.toHex(' '));
}

void TestEscPosTicket::receiptWithDrawer()
{
    EscPosTicket ticket(EscPosTicket::kColumns80mm);
    ticket.centred(QStringLiteral("Reçu"))
        .line(QStringLiteral("Total"), QStringLiteral("42\u202F000\u00A0MGA "), u' ')
        .cut(EscPos::Cut::full)
        .openDrawer();

    // centred() returns to left alignment after its text, hence 1b6100 before the total. The total
    // fills 48 columns: 5 for "Total", 33 spaces and 10 for the amount, whose trailing space is
    // dropped. The cut comes before the drawer pulse, as called.
    const QByteArray expected = kTicketStart + QByteArray::fromHex("1b6101") + "Re\x87u\n"
        + QByteArray::fromHex("1b6100") + "Total" + QByteArray(33, ' ') + "42 000 MGA\n"
        + QByteArray::fromHex("1d564100"
                              "1b700019fa");
    QCOMPARE(ticket.bytes().toHex(' '), expected.toHex(' '));
}

void TestEscPosTicket::largeTypeHalvesTheLine()
{
    EscPosTicket ticket(EscPosTicket::kColumns58mm);
    ticket.large()
        .text(QStringLiteral("Brochettes de zébu marinées"))
        .line(QStringLiteral("Total"), QStringLiteral("9 000"));
    // Double width halves the 32 columns to 16.
    QCOMPARE(ticket.lineColumns(), 16);

    // "Brochettes de" takes 13 columns and " zébu" would make 18, so the line breaks there. The
    // total fills its 16 exactly: 5, a space, 4 dots, a space and 5.
    const QByteArray expected = kTicketStart + QByteArray::fromHex("1d2111") + "Brochettes de\n"
        + "z\x82"
          "bu marin\x82"
          "es\n"
        + "Total .... 9 000\n";
    QCOMPARE(ticket.bytes().toHex(' '), expected.toHex(' '));
}

void TestEscPosTicket::tooNarrowPaper()
{
    // The width is refused by the constructor itself, before any text is added.
    QVERIFY_THROWS_EXCEPTION(ArgumentError, EscPosTicket(7));
}

QTEST_GUILESS_MAIN(TestEscPosTicket)
#include "tst_esc_pos_ticket.moc"
