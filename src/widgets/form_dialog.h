#pragma once

#include <QDialog>
#include <QHash>
#include <QList>

#include <functional>
#include <utility>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// A modal form: a title, fields one below the other, each with its label above it and its error
// line below it, then "Annuler" and the action button. Pressing the action runs the validator,
// which sets the field errors, then the saver, when there is one; the dialog closes (accepted) only
// when both pass. A saver that refuses (throws) leaves the dialog open with every field as typed and
// the refusal's text above the buttons. Open it with open() and act on accepted(); a rejected dialog
// leaves nothing behind.
class FormDialog : public QDialog {
    Q_OBJECT
public:
    FormDialog(
        const QString &title, int width, QWidget *parent, const QString &acceptText = QStringLiteral("Enregistrer"));

    // A labelled text field (the label is its buddy and its accessible name).
    QLineEdit *addTextField(const QString &label, const QString &text = {});
    // A labelled drop-down.
    QComboBox *addComboBox(const QString &label);
    // Any other content (a switch, a check box, a preview...), in form order.
    void addWidget(QWidget *widget, Qt::Alignment alignment = {});
    // A field of one's own making, given the same label above and error line below; `trailing`, when
    // given, stands at the right of the field on its line (a "Parcourir" button).
    void addField(const QString &label, QWidget *field, QWidget *trailing = nullptr);
    // Fields side by side on one row, sharing its width, each with its label and error line.
    void addFieldRow(const QList<std::pair<QString, QWidget *>> &fields);
    QVBoxLayout *contentLayout() const { return m_content; }

    // Lets a long form scroll between the title and the buttons, so that the dialog never grows taller
    // than the screen. Call it once, before or after adding the fields.
    void enableScrolling();

    // Shows the message under the field (an empty message clears it).
    void setFieldError(QWidget *field, const QString &message);
    QString fieldError(QWidget *field) const;
    void clearFieldErrors();

    // Returns true when every field is valid; called on each press of the action button.
    void setValidator(std::function<bool()> validator) { m_validator = std::move(validator); }
    // Saves what the form holds once the validator passed; throws to refuse (StateError, a file that
    // cannot be read...).
    void setSaver(std::function<void()> saver) { m_saver = std::move(saver); }
    // The refusal shown above the buttons, or nothing.
    QString refusal() const;

    QPushButton *acceptButton() const { return m_accept; }
    QPushButton *cancelButton() const { return m_cancel; }

public Q_SLOTS:
    // Runs the validator, then the saver, and accepts when both pass.
    void submit();

protected:
    // Grows the dialog when its content needs more height (a note or an error that appears, a text that
    // wraps onto more lines): a window whose layout depends on its width is never given that height by
    // the layout itself.
    bool event(QEvent *event) override;

private:
    void fitContent();
    QLabel *fieldLabel(const QString &text);
    void addFieldTo(QVBoxLayout *column, const QString &label, QWidget *field, QWidget *trailing);
    void showRefusal(const QString &text);

    QWidget *m_body;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_content;
    QPushButton *m_cancel;
    QPushButton *m_accept;
    QHash<QWidget *, QLabel *> m_errors;
    QLabel *m_refusal;
    std::function<bool()> m_validator;
    std::function<void()> m_saver;
};
