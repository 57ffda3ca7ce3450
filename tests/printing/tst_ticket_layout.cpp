/*
 * Checks how text is broken into ticket lines of a fixed number of columns, and how a left text
 * and a right text share a line. Most expected lines are written out in full, so breaks, indents
 * and fill characters are compared exactly. Every result also goes through a width check, because
 * a line that is too long would spill over on paper.
 */
#include "printing/ticket_layout.h"

#include <QTest>

namespace {

// Lines as written in the tests: '_' stands for the no-break space the money format keeps.
QStringList layoutLines(std::initializer_list<const char *> lines)
{
    // The marker makes the no-break spaces visible in the expected lines; an expected line can't
    // hold a real underscore.
    QStringList out;
    for (const char *line : lines)
        out.append(QString::fromUtf8(line).replace(u'_', QChar(0x00A0)));
    return out;
}

QString dots(int count)
{
    return QString(count, u'.');
}

void verifyWidth(const QStringList &lines, int width)
{
    // Counts one column per character, which holds because the lines come back with their
    // replacements already made, such as "..." for an ellipsis.
    for (const QString &line : lines)
        QVERIFY2(line.size() <= width, qPrintable(QStringLiteral("%1 columns: \"%2\"").arg(line.size()).arg(line)));
}

} // namespace

class TestTicketLayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void wrap_data();
    void wrap();
    void leftRight_data();
    void leftRight();
};

void TestTicketLayout::wrap_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("indent");
    QTest::addColumn<QStringList>("lines");

    const QString longName = QStringLiteral("Brochettes de zébu marinées au gingembre et riz cantonais");
    const QString longNote = QStringLiteral("Sans oignons, sauce à part, bien cuit s’il vous plaît");
    const QString longWord = QStringLiteral("Supercalifragilisticexpialidocious-et-plus-encore avec frites");

    QTest::addRow("short name") << QStringLiteral("Poisson grillé") << 32 << 0 << layoutLines({"Poisson grillé"});
    // "Brochettes de zébu marinées au" takes 30 of the 32 columns, and the next word would make
    // 40.
    QTest::addRow("long name, 32") << longName << 32 << 0
                                   << layoutLines({"Brochettes de zébu marinées au", "gingembre et riz cantonais"});
    QTest::addRow("long name, 48") << longName << 48 << 0
                                   << layoutLines({"Brochettes de zébu marinées au gingembre et riz", "cantonais"});
    // The indent applies to every line and counts in the width: 29 columns up to "part,", and "
    // bien" would make 34.
    QTest::addRow("long note, 32") << longNote << 32 << 2
                                   << layoutLines({"  Sans oignons, sauce à part,", "  bien cuit s'il vous plaît"});
    QTest::addRow("long note, 48") << longNote << 48 << 2
                                   << layoutLines({"  Sans oignons, sauce à part, bien cuit s'il", "  vous plaît"});
    // A word that can't fit on any line is cut at the full width, here after 32 characters, and
    // the following words go on behind its remainder.
    QTest::addRow("word longer than the line, 32")
        << longWord << 32 << 0 << layoutLines({"Supercalifragilisticexpialidocio", "us-et-plus-encore avec frites"});
    QTest::addRow("word longer than the line, 48")
        << longWord << 48 << 0 << layoutLines({"Supercalifragilisticexpialidocious-et-plus-encor", "e avec frites"});
    // The long word starts on a fresh line rather than after "Note:". With an indent of 4, each
    // line has 28 columns left, so the cut falls after "01".
    QTest::addRow("word longer than an indented line")
        << QStringLiteral("Note: abcdefghijklmnopqrstuvwxyz0123456789") << 32 << 4
        << layoutLines({"    Note:", "    abcdefghijklmnopqrstuvwxyz01", "    23456789"});
    // The spaces inside an amount are no break points. Name and amount would take 24 of 20
    // columns, so the whole amount moves down. The narrow space comes back as an ordinary no-break
    // space.
    QTest::addRow("amount never split") << QStringLiteral("Reste à payer 12\u202F500\u00A0MGA") << 20 << 0
                                        << layoutLines({"Reste à payer", "12_500_MGA"});
    // Two line breaks in a row keep the empty line between them.
    QTest::addRow("line breaks kept") << QStringLiteral("Table 4\n\nSans sel") << 32 << 0
                                      << layoutLines({"Table 4", "", "Sans sel"});
    QTest::addRow("spaces collapsed") << QStringLiteral("  Coca   Cola ") << 32 << 0 << layoutLines({"Coca Cola"});
    // The first line is 19 columns with the dots written out.
    QTest::addRow("ellipsis counts three columns")
        << QStringLiteral("Un très long nom… coupé") << 20 << 0 << layoutLines({"Un très long nom...", "coupé"});
    // Empty text gives no line at all, not one blank line.
    QTest::addRow("empty") << QString() << 32 << 0 << QStringList();
}

void TestTicketLayout::wrap()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(int, indent);
    QFETCH(QStringList, lines);

    const QStringList actual = TicketLayout::wrap(text, width, indent);
    QCOMPARE(actual, lines);
    verifyWidth(actual, width);
}

void TestTicketLayout::leftRight_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<int>("width");
    // The column type must match what the rows stream in, hence the explicit QChar around each
    // fill character.
    QTest::addColumn<QChar>("fill");
    QTest::addColumn<QStringList>("lines");

    // As the money format writes it: narrow no-break spaces, a no-break space, a trailing space.
    const QString amount18 = QStringLiteral("18\u202F000\u00A0MGA ");
    const QString amount24 = QStringLiteral("24\u202F000\u00A0MGA ");
    const QString longName = QStringLiteral("1 x Brochettes de zébu marinées au gingembre");

    // 18 columns of name, a space, 2 dots, a space and 10 of amount make 32. The amount's trailing
    // space is dropped, so the digits end at the right edge.
    QTest::addRow("order line, 32") << QStringLiteral("2 x Poisson grillé") << amount18 << 32 << QChar(u'.')
                                    << layoutLines({"2 x Poisson grillé .. 18_000_MGA"});
    QTest::addRow("order line, 48") << QStringLiteral("2 x Poisson grillé") << amount18 << 48 << QChar(u'.')
                                    << QStringList {QStringLiteral("2 x Poisson grillé ") + dots(18)
                                           + QStringLiteral(" 18\u00A0000\u00A0MGA")};
    // The amount goes on the last line of a wrapped name. That line is indented by 2: 14 columns
    // of text, 6 dots between two spaces and 10 of amount.
    QTest::addRow("long name, 32") << longName << amount24 << 32 << QChar(u'.')
                                   << layoutLines(
                                          {"1 x Brochettes de zébu marinées", "  au gingembre ...... 24_000_MGA"});
    // The name takes 44 columns and fits alone, but not with the amount. The amount gets the next
    // line, filled with dots after the indent: 2 + 35 + 1 + 10 = 48.
    QTest::addRow("long name, 48") << longName << amount24 << 48 << QChar(u'.')
                                   << QStringList {longName,
                                          QStringLiteral("  ") + dots(35) + QStringLiteral(" 24\u00A0000\u00A0MGA")};
    // 26 and 10 leave 2 columns, just the spaces around the fill, so there is no dot.
    QTest::addRow("name filling its column") << QStringLiteral("3 x Salade composée maison") << amount18 << 38
                                             << QChar(u'.') << layoutLines({"3 x Salade composée maison  18_000_MGA"});
    QTest::addRow("total, spaces") << QStringLiteral("Total") << QStringLiteral("42\u202F000\u00A0MGA") << 32
                                   << QChar(u' ') << layoutLines({"Total                 42_000_MGA"});
    // Together the texts would need 38 columns. The right one, 28 wide, moves down whole and is
    // pushed to the right edge by 4 spaces.
    QTest::addRow("right text on a line of its own")
        << QStringLiteral("Référence") << QStringLiteral("MP240312.1958.A77-XQ (MVola)") << 32 << QChar(u' ')
        << layoutLines({"Référence", "    MP240312.1958.A77-XQ (MVola)"});
    // 40 characters are cut after 32, and the last 8 are aligned to the right. The gap is blank
    // although the fill is a dot.
    QTest::addRow("right text wider than a line")
        << QStringLiteral("Référence") << QStringLiteral("MP240312.1958.A77-XQ-0001-MVOLA-MADAGASC") << 32
        << QChar(u'.')
        << layoutLines({"Référence", "MP240312.1958.A77-XQ-0001-MVOLA-", "                        MADAGASC"});
    // With nothing to lead from, the amount is pushed right by 22 spaces and not by dots.
    QTest::addRow("no left text") << QString() << amount18 << 32 << QChar(u'.')
                                  << layoutLines({"                      18_000_MGA"});
    // Without a right text there is no fill, and the line ends with the left text.
    QTest::addRow("no right text") << QStringLiteral("Note du chef") << QString() << 32 << QChar(u'.')
                                   << layoutLines({"Note du chef"});
}

void TestTicketLayout::leftRight()
{
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(int, width);
    QFETCH(QChar, fill);
    QFETCH(QStringList, lines);

    const QStringList actual = TicketLayout::leftRight(left, right, width, fill);
    QCOMPARE(actual, lines);
    verifyWidth(actual, width);
}

// Runs without a GUI application, as the layout works on plain strings.
QTEST_GUILESS_MAIN(TestTicketLayout)
#include "tst_ticket_layout.moc"
