/*
 * Checks how StatusBadge turns a raw status string into a label, two colours and a size. A data
 * table feeds the label and colour test, and the others render a badge into an image, lay several
 * out in a themed window, or change the status of an existing one. Qt Test runs the slots in the
 * order they are declared, which matters because the theme, once applied, belongs to the shared
 * application.
 */
#include "widgets/status_badge.h"
#include "widgets/theme.h"

#include <QApplication>
#include <QHBoxLayout>

#include <QTest>

class TestStatusBadge : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void labelsAndColours_data()
    {
        // Column names and types must agree with the QFETCH calls in labelsAndColours(), and each
        // row streams its values in this order.
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QRgb>("background");
        QTest::addColumn<QRgb>("foreground");

        QTest::addRow("active") << "active"
                                << "Active" << 0xFFDDF4E4u << 0xFF14532Du;
        QTest::addRow("inactive") << "inactive"
                                  << "Inactive" << 0xFFFCE4E4u << 0xFF991B1Bu;
        QTest::addRow("accepted") << "accepted"
                                  << "Paiement accepté" << 0xFFDDF4E4u << 0xFF14532Du;
        QTest::addRow("refused") << "refused"
                                 << "Paiement refusé" << 0xFFFCE4E4u << 0xFF991B1Bu;
        QTest::addRow("expired") << "expired"
                                 << "Paiement expiré" << 0xFFFFF4D9u << 0xFF92400Eu;
        QTest::addRow("technical error") << "technical_error"
                                         << "Erreur technique" << 0xFFF3E8FFu << 0xFF6B21A8u;
        QTest::addRow("served") << "served"
                                << "Servie" << 0xFFDDF4E4u << 0xFF14532Du;
        QTest::addRow("pending") << "pending"
                                 << "En attente" << 0xFFFFF4D9u << 0xFF92400Eu;
        // Exact, case-sensitive comparison: anything else is its own label, in grey.
        QTest::addRow("capitalised value") << "Accepted"
                                           << "Accepted" << 0xFFE5E7EBu << 0xFF374151u;
        // The leading blank takes " served" out of the known statuses and has to survive in the
        // label, so a badge that trimmed its input would fail here.
        QTest::addRow("value with spaces") << " served"
                                           << " served" << 0xFFE5E7EBu << 0xFF374151u;
        QTest::addRow("unknown value") << "waiting_cashier"
                                       << "waiting_cashier" << 0xFFE5E7EBu << 0xFF374151u;
        QTest::addRow("empty value") << ""
                                     << "" << 0xFFE5E7EBu << 0xFF374151u;
    }

    void labelsAndColours()
    {
        QFETCH(QString, status);
        QFETCH(QString, label);
        QFETCH(QRgb, background);
        QFETCH(QRgb, foreground);

        StatusBadge badge(status);
        QCOMPARE(badge.text(), label);
        // rgba() includes the alpha byte, so a translucent colour with the right red, green and
        // blue would still fail.
        QCOMPARE(badge.background().rgba(), background);
        QCOMPARE(badge.foreground().rgba(), foreground);
    }

    // The badge is painted from its look: the pill's middle carries the background colour.
    void paintsThePillInItsColours()
    {
        StatusBadge badge(QStringLiteral("refused"));
        badge.resize(badge.sizeHint());
        QImage image(badge.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // DrawChildren alone leaves out DrawWindowBackground, so the image receives only what the
        // badge paints itself. With the window background drawn too, the corner checked below
        // could no longer be transparent.
        badge.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        QCOMPARE(image.pixelColor(image.width() / 2, 2).rgb(), QColor(0xFFFCE4E4).rgb());
        // Fully rounded ends: the corner stays transparent.
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    }

    // Inside a themed window, laid out at its size hint, the badge shows its whole label.
    void themedBadgeIsWideEnoughForItsLabel()
    {
        // This styles the whole application and is not undone here, so the slot declared after
        // this one runs themed as well.
        applyTheme(*qApp);
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        QList<StatusBadge *> badges;
        for (const char *status : {"active", "served", "refused", "pending", "other"}) {
            // Created without a parent: adding the badge to the row hands it to the window, which
            // deletes it at the end of the test.
            badges.append(new StatusBadge(QString::fromLatin1(status)));
            row->addWidget(badges.last());
        }
        // The stretch takes the spare width, so the badges are not widened beyond their hints,
        // which would hide a hint that is too small.
        row->addStretch(1);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (const StatusBadge *badge : badges) {
            QCOMPARE(badge->font().weight(), QFont::Bold);
            QCOMPARE(badge->shownText(), badge->text());
        }
    }

    void changingTheStatusChangesLabelAndSize()
    {
        StatusBadge badge(QStringLiteral("served"));
        // Measured before setStatus(), since the same badge is then compared with itself: "Servie"
        // has 6 characters, "Erreur technique" 16.
        const int narrow = badge.sizeHint().width();
        badge.setStatus(QStringLiteral("technical_error"));
        QCOMPARE(badge.text(), QStringLiteral("Erreur technique"));
        QVERIFY(badge.sizeHint().width() > narrow);
    }
};

QTEST_MAIN(TestStatusBadge)
#include "tst_status_badge.moc"
