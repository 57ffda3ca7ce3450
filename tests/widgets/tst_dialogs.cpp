/*
 * Drives the form, confirmation and date dialogs as a user would, by typing, pressing buttons
 * found by their text and reading what assistive technology is told. A form press on "Enregistrer"
 * goes through the validator, then the saver, and closes the dialog as accepted if neither
 * objects. ConfirmDialog and DatePickerDialog return to the caller at once and report through a
 * callback, so their tests first wait for the dialog by its title, then act on it and check
 * whether the callback ran.
 */
#include "common/errors.h"
#include "support/widget_driver.h"
#include "widgets/confirm_dialog.h"
#include "widgets/date_picker_dialog.h"
#include "widgets/form_dialog.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace WidgetDriver;

class TestDialogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void formKeepsItselfOpenUntilEveryFieldIsValid()
    {
        QWidget parent;
        parent.show();
        FormDialog dialog(QStringLiteral("Nouvelle catégorie"), 420, &parent);
        QLineEdit *name = dialog.addTextField(QStringLiteral("Nom"));
        // The validator both judges and reports: it returns whether the save may go on and sets or
        // clears the message of the field itself.
        dialog.setValidator([&] {
            const bool valid = !name->text().trimmed().isEmpty();
            // An empty message clears the error, so the same call serves both outcomes; without it
            // the old message would outlive the correction checked at the end of the test.
            dialog.setFieldError(name, valid ? QString() : QStringLiteral("Entrez un nom de catégorie."));
            return valid;
        });
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        dialog.open();
        QCOMPARE(waitForDialog(QStringLiteral("Nouvelle catégorie")), &dialog);
        QCOMPARE(dialog.width(), 420);

        // The name is still empty here, so the validator returns false and the press must not emit
        // accepted().
        clickButton(&dialog, QStringLiteral("Enregistrer"));
        QVERIFY(dialog.isVisible());
        QCOMPARE(accepted.size(), 0);
        QCOMPARE(dialog.fieldError(name), QStringLiteral("Entrez un nom de catégorie."));
        // The message sits inside the dialog, read out with the field and as a text of its own.
        QVERIFY(findAccessible(&dialog, QStringLiteral("Entrez un nom de catégorie.")));
        // The error is exposed as the field's accessible description, which leaves its accessible
        // name free for the label.
        QCOMPARE(accessibleOf(name)->text(QAccessible::Description), QStringLiteral("Entrez un nom de catégorie."));

        QTest::keyClicks(name, QStringLiteral("Boissons"));
        clickButton(&dialog, QStringLiteral("Enregistrer"));
        QCOMPARE(accepted.size(), 1);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.fieldError(name), QString());
    }

    // A save refused by the rules keeps the dialog open with what was typed and the refusal inside it;
    // a later press that saves closes it, and cancelling still closes it.
    void formKeepsWhatWasTypedWhenTheSaveIsRefused_data()
    {
        QTest::addColumn<bool>("cancelAfterwards");
        QTest::addRow("corrected, then saved") << false;
        QTest::addRow("refused, then cancelled") << true;
    }
    void formKeepsWhatWasTypedWhenTheSaveIsRefused()
    {
        QFETCH(bool, cancelAfterwards);
        QWidget parent;
        parent.show();
        FormDialog dialog(QStringLiteral("Nouvelle table"), 420, &parent);
        QLineEdit *name = dialog.addTextField(QStringLiteral("Nom"));
        QLineEdit *reference = dialog.addTextField(QStringLiteral("Référence interne"));
        dialog.setValidator([&] {
            const bool valid = !name->text().trimmed().isEmpty();
            dialog.setFieldError(name, valid ? QString() : QStringLiteral("Entrez un nom de table."));
            return valid;
        });
        QStringList saved;
        // The saver refuses by throwing. The dialog turns the exception into its refusal text and
        // stays open; a normal return lets it close.
        dialog.setSaver([&] {
            if (reference->text() == QLatin1String("T1"))
                throw StateError(QStringLiteral("Cette référence de table existe déjà."));
            // Reached only when nothing was thrown, so each entry in the list stands for one save
            // that went through.
            saved << name->text() + u'/' + reference->text();
        });
        QSignalSpy accepted(&dialog, &QDialog::accepted);
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        dialog.open();
        // The blanks around the name are deliberate: they must still be in the field after the
        // refusal, while the saver trims them to "Terrasse".
        QTest::keyClicks(name, QStringLiteral(" Terrasse "));
        QTest::keyClicks(reference, QStringLiteral("T1"));

        // The refusal shown is the exception's text with "Bad state: " in front, not the bare
        // sentence given to StateError.
        const QString refusal = QStringLiteral("Bad state: Cette référence de table existe déjà.");
        clickButton(&dialog, QStringLiteral("Enregistrer"));
        QVERIFY(dialog.isVisible());
        QCOMPARE(accepted.size(), 0);
        QCOMPARE(dialog.refusal(), refusal);
        QVERIFY(accessibleNames(&dialog).contains(refusal));
        QCOMPARE(name->text(), QStringLiteral(" Terrasse "));
        QCOMPARE(reference->text(), QStringLiteral("T1"));
        QVERIFY(saved.isEmpty());

        // A field error replaces the refusal: the save was not tried again.
        name->clear();
        // The validator runs before the saver. With the name empty it stops the press there, so
        // the reference "T1" is not refused a second time and the old refusal disappears.
        clickButton(&dialog, QStringLiteral("Enregistrer"));
        QCOMPARE(dialog.refusal(), QString());
        QCOMPARE(dialog.fieldError(name), QStringLiteral("Entrez un nom de table."));
        QTest::keyClicks(name, QStringLiteral("Terrasse"));

        // Both rows share the refusal above; from here one leaves through "Annuler" with nothing
        // saved, the other corrects the reference and saves.
        if (cancelAfterwards) {
            clickButton(&dialog, QStringLiteral("Annuler"));
            QVERIFY(!dialog.isVisible());
            QCOMPARE(rejected.size(), 1);
            QVERIFY(saved.isEmpty());
            return;
        }
        reference->setText(QStringLiteral("T2"));
        clickButton(&dialog, QStringLiteral("Enregistrer"));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(accepted.size(), 1);
        // One entry exactly: the "T1" attempt threw before appending and the attempt with an empty
        // name never reached the saver.
        QCOMPARE(saved, QStringList {QStringLiteral("Terrasse/T2")});
    }

    void formFieldsAreLabelledAndTheDialogNamedByItsTitle()
    {
        FormDialog dialog(QStringLiteral("Modifier la table"), 420, nullptr);
        QLineEdit *name = dialog.addTextField(QStringLiteral("Nom"), QStringLiteral("Terrasse"));
        dialog.show();
        QAccessibleInterface *field = accessibleOf(name);
        QCOMPARE(field->role(), QAccessible::EditableText);
        // The accessible name comes from the label passed first, not from the second argument.
        QCOMPARE(field->text(QAccessible::Name), QStringLiteral("Nom"));
        QCOMPARE(accessibleOf(&dialog)->text(QAccessible::Name), QStringLiteral("Modifier la table"));
        QVERIFY(findAccessible(&dialog, QStringLiteral("Annuler"), QAccessible::Button));
        QVERIFY(findAccessible(&dialog, QStringLiteral("Enregistrer"), QAccessible::Button));
    }

    void formCancelClosesWithoutResult()
    {
        FormDialog dialog(QStringLiteral("Nouvelle table"), 420, nullptr);
        dialog.addTextField(QStringLiteral("Nom"));
        bool validated = false;
        // The validator would accept, so a cancel wrongly routed through the save path would show
        // up both in the flag and as a missing rejected().
        dialog.setValidator([&] {
            validated = true;
            return true;
        });
        QSignalSpy rejected(&dialog, &QDialog::rejected);
        dialog.open();
        clickButton(&dialog, QStringLiteral("Annuler"));
        QCOMPARE(rejected.size(), 1);
        QVERIFY(!validated);
    }

    void confirmationCallsBackOnlyOnTheAction_data()
    {
        QTest::addColumn<QString>("press");
        QTest::addColumn<bool>("confirmed");

        QTest::addRow("action") << QStringLiteral("Supprimer") << true;
        QTest::addRow("cancel") << QStringLiteral("Annuler") << false;
    }

    void confirmationCallsBackOnlyOnTheAction()
    {
        QFETCH(QString, press);
        QFETCH(bool, confirmed);

        QWidget parent;
        parent.show();
        int calls = 0;
        // ask() returns while the dialog is still open. The callback writes to a local variable,
        // which works because the test stays in this function until the dialog has gone.
        ConfirmDialog::ask(&parent, QStringLiteral("Supprimer la catégorie"),
            QStringLiteral("Voulez-vous vraiment supprimer Boissons ?"), QStringLiteral("Supprimer"), [&] { ++calls; });
        QDialog *dialog = waitForDialog(QStringLiteral("Supprimer la catégorie"));
        QVERIFY(dialog);
        QVERIFY(findAccessible(dialog, QStringLiteral("Voulez-vous vraiment supprimer Boissons ?")));
        // Asking for the Button role keeps the search to something that can be pressed, since
        // "Supprimer" also occurs in the title and the question.
        QVERIFY(pressAccessible(findAccessible(dialog, press, QAccessible::Button)));
        // Polled rather than checked once, so the dialog may finish closing in a later turn of the
        // event loop.
        QTRY_VERIFY(!visibleDialog(QStringLiteral("Supprimer la catégorie")));
        QCOMPARE(calls, confirmed ? 1 : 0);
    }

    void confirmationNeverCallsADestroyedParent()
    {
        auto parent = std::make_unique<QWidget>();
        auto *holder = new QWidget; // outlives the parent, like a window holding a screen
        int calls = 0;
        // QPointer turns null when its object is destroyed, so it can tell that the dialog went
        // away without touching freed memory.
        QPointer<ConfirmDialog> dialog = ConfirmDialog::ask(parent.get(), QStringLiteral("Supprimer"),
            QStringLiteral("Sûr ?"), QStringLiteral("Supprimer"), [&] { ++calls; });
        // Destroying the parent takes the open dialog with it. That must not count as a
        // confirmation, hence zero calls below.
        parent.reset();
        QVERIFY(dialog.isNull());
        QCOMPARE(calls, 0);
        delete holder;
    }

    void datePickerKeepsToItsBounds()
    {
        QWidget parent;
        parent.show();
        const QDate first(2020, 1, 1);
        const QDate last(2026, 3, 14);
        // A default QDate is invalid, so the comparison at the end can succeed only if the
        // callback delivered a date.
        QDate picked;
        DatePickerDialog::pick(&parent, QStringLiteral("Choisir le jour à analyser"), QDate(2026, 3, 10), first, last,
            [&](QDate date) { picked = date; });
        auto *dialog = qobject_cast<DatePickerDialog *>(waitForDialog(QStringLiteral("Choisir le jour à analyser")));
        QVERIFY(dialog);
        QCalendarWidget *calendar = dialog->calendar();
        QCOMPARE(calendar->minimumDate(), first);
        QCOMPARE(calendar->maximumDate(), last);
        QCOMPARE(calendar->selectedDate(), QDate(2026, 3, 10));

        // A day outside the bounds is brought back to the nearest bound.
        calendar->setSelectedDate(QDate(2026, 3, 20));
        QCOMPARE(calendar->selectedDate(), last);
        calendar->setSelectedDate(QDate(2019, 12, 31));
        QCOMPARE(calendar->selectedDate(), first);
        // The keyboard stops at the last day too.
        calendar->setSelectedDate(QDate(2026, 3, 10));
        calendar->setFocus();
        // Ten steps right from 10 March would reach the 20th; the maximum date stops the selection
        // at the 14th after four. The keys go to the calendar's inner focus widget if it has one,
        // otherwise to the calendar itself.
        for (int i = 0; i < 10; ++i)
            QTest::keyClick(calendar->focusWidget() ? calendar->focusWidget() : calendar, Qt::Key_Right);
        QCOMPARE(calendar->selectedDate(), last);

        // OK hands over the date selected at that moment, the 14th, not the 10th the dialog was
        // opened with.
        clickButton(dialog, QStringLiteral("OK"));
        QCOMPARE(picked, last);
    }

    void datePickerCancelGivesNothing()
    {
        QWidget parent;
        parent.show();
        bool called = false;
        DatePickerDialog::pick(&parent, QStringLiteral("Choisir le jour à analyser"), QDate(2026, 3, 10),
            QDate(2020, 1, 1), QDate(2026, 3, 14), [&](QDate) { called = true; });
        QDialog *dialog = waitForDialog(QStringLiteral("Choisir le jour à analyser"));
        QVERIFY(dialog);
        // QDialog treats Escape as a rejection, so this covers leaving without the mouse or a
        // button.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QTRY_VERIFY(!visibleDialog(QStringLiteral("Choisir le jour à analyser")));
        QVERIFY(!called);
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
