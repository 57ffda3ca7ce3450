#pragma once

#include "models/papi_settings.h"

#include <QDialog>
#include <QHash>

class QLineEdit;
class QPushButton;
class QVBoxLayout;
class SwitchTile;

// The mobile-money settings form: API key, test reason and mode, capture URLs and key, client name,
// in a scrolling column. The two keys are masked; the capture key is never shown and its field opens
// empty, so that leaving it blank keeps the stored key.
class PapiSettingsDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char *kTitle = "Configurer Papi";

    PapiSettingsDialog(const PapiSettings &shown, QWidget *parent);

    // What "Enregistrer" saves: every text field trimmed, the dialog's test mode, the stored capture key
    // when its field is blank, provider and mobile-money flag as shown.
    PapiSettings result() const;

    // The text field under this label ("Cle API", "Motif test"...), or null.
    QLineEdit *field(const QString &label) const { return m_fields.value(label); }
    SwitchTile *testModeSwitch() const { return m_testMode; }
    QPushButton *acceptButton() const { return m_accept; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    QLineEdit *addField(QVBoxLayout *column, const QString &label, const QString &text, bool masked = false);

    PapiSettings m_shown;
    QHash<QString, QLineEdit *> m_fields;
    SwitchTile *m_testMode = nullptr;
    QPushButton *m_cancel;
    QPushButton *m_accept;
};
