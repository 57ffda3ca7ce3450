/*
 * Runs OrderNoteRules and LineNote over tables of inputs, with no database. One pair of slots
 * feeds raw text to checked() and expects either the cleaned note or part of the refusal message.
 * The other pair turns form fields into notes with fromFields(), then hands them to
 * LineNote::split(), which shares a product's quantity out between noted and plain lines.
 */
#include "common/errors.h"
#include "services/order_note_rules.h"
#include "support/catalogue_fixture.h"

#include <QtTest>

using Fields = QList<QPair<QString, QString>>;

class TestOrderNoteRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs a slot once per row of the slot with the same name plus _data, so the two names
    // must stay matched.
    void aNoteIsPlainShortText_data();
    void aNoteIsPlainShortText();
    void notedUnitsBecomeLinesOfTheirOwn_data();
    void notedUnitsBecomeLinesOfTheirOwn();
};

void TestOrderNoteRules::aNoteIsPlainShortText_data()
{
    QTest::addColumn<QString>("raw");
    QTest::addColumn<QString>("kept"); // or the refusal's words
    QTest::addRow("plain") << "sans piment"
                           << "sans piment";
    QTest::addRow("trimmed") << "  bien cuit \t"
                             << "bien cuit";
    QTest::addRow("blank") << "   "
                           << "";
    QTest::addRow("markup kept as text") << "<script>alert(1)</script>"
                                         << "<script>alert(1)</script>";
    QTest::addRow("accents and emoji") << QStringLiteral("très épicé 🌶") << QStringLiteral("très épicé 🌶");
    QTest::addRow("exactly 120") << QString(120, u'a') << QString(120, u'a');
    QTest::addRow("121") << QString(121, u'a') << "ne peut pas dépasser 120 caractères";
    // The raw text has 122 characters and 120 after trimming, so the limit has to be measured on
    // the trimmed text.
    QTest::addRow("120 once trimmed") << QStringLiteral(" ") + QString(120, u'a') + QStringLiteral(" ")
                                      << QString(120, u'a');
    QTest::addRow("line break") << "sans\nsel"
                                << "texte simple";
    // The explicit length of 3 matters: without it the conversion would stop at the NUL and the
    // row would test a plain "a".
    QTest::addRow("nul") << QString::fromUtf16(u"a\u0000b", 3) << "texte simple";
    QTest::addRow("escape") << "a\x1b[31mb"
                            << "texte simple";
    QTest::addRow("right-to-left override") << QString::fromUtf16(u"a\u202Eb") << "texte simple";
}

void TestOrderNoteRules::aNoteIsPlainShortText()
{
    QFETCH(QString, raw);
    QFETCH(QString, kept);
    QString result;
    // The lambda stores the result outside itself, so one call yields both outcomes: an empty
    // refusal means the note was accepted and result holds it.
    const QString refusal = fixture::stateErrorOf([&] { result = OrderNoteRules::checked(raw); });
    if (refusal.isEmpty())
        QCOMPARE(result, kept);
    else
        QVERIFY2(refusal.contains(kept), qPrintable(refusal));
}

void TestOrderNoteRules::notedUnitsBecomeLinesOfTheirOwn_data()
{
    using Lines = QList<QPair<double, QString>>;
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<Lines>("lines");
    // The 7 in the key is the product id that split() is asked for below; change both together.
    const auto note = [](const char *value) {
        return QPair<QString, QString>(QStringLiteral("note_7"), QString::fromUtf8(value));
    };
    QTest::addRow("no note") << Fields {} << 2.0 << Lines {{2, QString()}};
    // Three units minus two noted ones leave one plain unit, which comes first with an empty note;
    // the noted lines follow in field order.
    QTest::addRow("two notes, one plain") << QList {note("1:sans sel"), note("1:bien cuit")} << 3.0
                                          << Lines {{1, QString()}, {1, "sans sel"}, {1, "bien cuit"}};
    // Both notes read "sans sel" once trimmed, so 1 + 1 gives a single line of 2 and no plain line
    // remains.
    QTest::addRow("same note twice is one line")
        << QList {note("1:sans sel"), note("1: sans sel ")} << 2.0 << Lines {{2, "sans sel"}};
    // The first note uses up both units, so nothing is left for "b" and it gets no line.
    QTest::addRow("more notes than units") << QList {note("2:a"), note("1:b")} << 2.0 << Lines {{2, "a"}};
    // Blank text, a count that is not a number, zero, a negative count, a missing count and a note
    // for product 8 all leave the single unit plain.
    QTest::addRow("blank note and bad shapes ignored") << QList {note("1:  "), note("x:a"), note("0:b"), note("-1:c"),
        note("c"), QPair<QString, QString>(QStringLiteral("note_8"), QStringLiteral("1:other product"))}
                                                       << 1.0 << Lines {{1, QString()}};
}

void TestOrderNoteRules::notedUnitsBecomeLinesOfTheirOwn()
{
    using Lines = QList<QPair<double, QString>>;
    QFETCH(Fields, fields);
    QFETCH(double, quantity);
    // The Lines alias keeps the comma of the pair type out of the macro's argument list.
    QFETCH(Lines, lines);
    QCOMPARE(LineNote::split(7, quantity, OrderNoteRules::fromFields(fields)), lines);
}

QTEST_GUILESS_MAIN(TestOrderNoteRules)
#include "tst_order_note_rules.moc"
