/*
 * Checks how text becomes single bytes of the printer's code page and how those bytes read back.
 * Letters the code page holds map to one fixed byte, other characters are replaced by a plain
 * look-alike, by '?' or by nothing, and control characters never get through. The size of
 * printable() is checked against the encoded bytes, because column counting depends on the two
 * agreeing.
 */
#include "common/formats.h"
#include "printing/cp858.h"

#include <QTest>

class TestCp858 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void frenchLetters_data();
    void frenchLetters();
    void replacements_data();
    void replacements();
    void moneyKeepsItsGrouping();
    void frenchTextReadsBack();
};

void TestCp858::frenchLetters_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<int>("byte");

    // Each entry gives a letter in UTF-8 and its byte. Most letters produce two rows, composed and
    // decomposed.
    const struct {
        const char *letter;
        int byte;
    } letters[] = {
        {"é", 0x82},
        {"è", 0x8A},
        {"ê", 0x88},
        {"ë", 0x89},
        {"à", 0x85},
        {"â", 0x83},
        {"ä", 0x84},
        {"ç", 0x87},
        {"ô", 0x93},
        {"ö", 0x94},
        {"û", 0x96},
        {"ù", 0x97},
        {"ü", 0x81},
        {"ï", 0x8B},
        {"î", 0x8C},
        {"É", 0x90},
        {"È", 0xD4},
        {"Ê", 0xD2},
        {"Ë", 0xD3},
        {"À", 0xB7},
        {"Â", 0xB6},
        {"Ç", 0x80},
        {"Ô", 0xE2},
        {"Û", 0xEA},
        {"Ù", 0xEB},
        {"Ï", 0xD8},
        {"Î", 0xD7},
        {"«", 0xAE},
        {"»", 0xAF},
        {"€", 0xD5},
    };
    for (const auto &row : letters) {
        const QString letter = QString::fromUtf8(row.letter);
        QTest::addRow("%s", row.letter) << letter << row.byte;
        // The same letter typed as a base letter and a combining accent (as some keyboards and pastes give it).
        const QString decomposed = letter.normalized(QString::NormalizationForm_D);
        // "é" splits into "e" and an accent and gets a second row; "«" and "€" don't split, so a
        // second row would repeat the first.
        if (decomposed != letter)
            QTest::addRow("%s decomposed", row.letter) << decomposed << row.byte;
    }
}

void TestCp858::frenchLetters()
{
    QFETCH(QString, letter);
    QFETCH(int, byte);
    // The result has to be exactly one byte long. The cast is needed because values such as 0x82
    // don't fit a signed char.
    QCOMPARE(Cp858::encode(letter), QByteArray(1, static_cast<char>(byte)));
}

void TestCp858::replacements_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::addRow("oe ligature") << QStringLiteral("Bœuf, Œuf") << QByteArray("Boeuf, OEuf");
    // The expected literal is cut after \x82 because a hex escape takes in every hex digit that
    // follows, and the next letter, "e", is one.
    QTest::addRow("typographic apostrophe") << QStringLiteral("L’entrée ‘du’ chef")
                                            << QByteArray("L'entr\x82"
                                                          "e 'du' chef");
    QTest::addRow("curly quotes") << QStringLiteral("“sans sel”") << QByteArray("\"sans sel\"");
    QTest::addRow("dashes") << QStringLiteral("Menu – entrée — dessert")
                            << QByteArray("Menu - entr\x82"
                                          "e - dessert");
    QTest::addRow("ellipsis") << QStringLiteral("Attendez…") << QByteArray("Attendez...");
    // Both kinds of no-break space end up as the ordinary space, byte 0x20.
    QTest::addRow("narrow no-break space") << QStringLiteral("12\u202F500") << QByteArray("12 500");
    QTest::addRow("no-break space") << QStringLiteral("500\u00A0MGA") << QByteArray("500 MGA");
    // The accent is dropped and the base letter kept: "ā" gives "a".
    QTest::addRow("accent outside the code page")
        << QStringLiteral("Mahatsiaro ā ő ř") << QByteArray("Mahatsiaro a o r");
    QTest::addRow("capital y with diaeresis") << QStringLiteral("L'HAŸ") << QByteArray("L'HAY");
    QTest::addRow("ligature fi") << QStringLiteral("\uFB01let") << QByteArray("filet");
    // "Ł" has no decomposition to fall back on and becomes '?'. "ó" is in the code page as 0xA2,
    // and "ź" loses its accent.
    QTest::addRow("letter without a base") << QStringLiteral("Łódź")
                                           << QByteArray("?\xA2"
                                                         "dz");
    QTest::addRow("ideographs") << QStringLiteral("面条") << QByteArray("??");
    // The emoji takes two UTF-16 units but must give a single '?'.
    QTest::addRow("emoji") << QStringLiteral("Pizza 🍕!") << QByteArray("Pizza ?!");
    // The tab is the exception among control characters: it turns into a space, not '?'.
    QTest::addRow("tab") << QStringLiteral("a\tb") << QByteArray("a b");
    // A name must never smuggle a printer command in: ESC p would open the drawer, GS V would cut.
    QTest::addRow("control characters") << QStringLiteral("Jus\x1Bp\x00\x19\x1DV\x7F") << QByteArray("Jus?p???V?");
    // Invisible characters vanish without a '?', so they take up no column.
    QTest::addRow("soft hyphen and zero width space")
        << QStringLiteral("choco\u00ADlat\u200B") << QByteArray("chocolat");
}

void TestCp858::replacements()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(Cp858::encode(text), bytes);
    // One byte per printable character: the layout counts columns on that text.
    QCOMPARE(Cp858::printable(text).size(), bytes.size());
}

void TestCp858::moneyKeepsItsGrouping()
{
    // The trailing space belongs to the money format and encode() leaves it alone; trimming is not
    // its job.
    QCOMPARE(Cp858::encode(formatMoney(12500)), QByteArray("12 500 MGA "));
    QCOMPARE(Cp858::encode(formatMoney(1250000)), QByteArray("1 250 000 MGA "));
}

void TestCp858::frenchTextReadsBack()
{
    const QString text = QStringLiteral("Crème brûlée, pâté, œuf à la coque « maison » — 5 € ÉÈÊËÀÂÇÔÛÙÏÎ");
    const QString expected = QStringLiteral("Crème brûlée, pâté, oeuf à la coque « maison » - 5 € ÉÈÊËÀÂÇÔÛÙÏÎ");
    // The round trip is not exact: "œ" comes back as "oe" and the long dash as "-", since the
    // replacement happens while encoding. Letters held by the code page return unchanged.
    QCOMPARE(Cp858::decode(Cp858::encode(text)), expected);
}

QTEST_GUILESS_MAIN(TestCp858)
#include "tst_cp858.moc"
