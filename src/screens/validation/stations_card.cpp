/*
 * Lists the preparation stations, one box each, and offers the actions that change them. refresh()
 * throws away all the boxes and builds them again from the database, so no box is ever updated in
 * place except for its connection line. Changes take one of two paths: direct actions go through
 * change(), while names and minutes go through a form whose saver writes and whose acceptance
 * redraws. Between redraws a timer calls updateConnections(), which reads only the presence object
 * and touches only the labels in m_connections. That list and m_connectionIds are filled and
 * cleared together.
 */
#include "screens/validation/stations_card.h"

#include "common/errors.h"
#include "screens/shared/qr_link_view.h"
#include "server/local_server_runtime_service.h"
#include "services/station_presence.h"
#include "services/station_service.h"
#include "widgets/app_icons.h"
#include "widgets/confirm_dialog.h"
#include "widgets/flow_layout.h"
#include "widgets/form_dialog.h"
#include "widgets/message_bar.h"
#include "widgets/text_label.h"
#include "widgets/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace {

constexpr int kStationDialogWidth = 460;
// Ten seconds between two updates of the connection lines, so a line can lag behind the presence
// object by about that long.
constexpr int kConnectionRefreshMs = 10000;

QPushButton *smallButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setProperty("variant", QStringLiteral("outlined"));
    return button;
}

// The order of the tests matters: a station that was never seen has no last contact to count
// minutes from, so it is settled first. Minutes appear only for a station that was seen and has
// since gone dark.
QString connectionText(const StationPresence &presence, qint64 stationId)
{
    if (!presence.lastSeen(stationId))
        return QStringLiteral("Écran jamais connecté depuis l’ouverture");
    if (!presence.isDark(stationId))
        return QStringLiteral("Écran connecté");
    return QStringLiteral("Écran sans connexion depuis %1 min").arg(presence.silentMinutes(stationId));
}

} // namespace

StationsCard::StationsCard(
    DatabaseHelper &database, LocalServerRuntimeService &runtime, StationPresence &presence, QWidget *parent)
    : TitledCard(QStringLiteral("Postes de préparation"), parent)
    , m_database(database)
    , m_runtime(runtime)
    , m_presence(presence)
    , m_add(new QPushButton(QStringLiteral("Ajouter un poste"), this))
    , m_list(new QWidget(this))
    , m_rows(new QVBoxLayout(m_list))
{
    column()->addWidget(textLabel(QStringLiteral("Chaque catégorie envoie ses lignes au poste choisi dans sa fiche ; "
                                                 "sans poste, elles vont au poste de secours. Ouvrez le lien d’un "
                                                 "poste sur la tablette de la cuisine ou du bar."),
        Theme::font(Theme::kFontBody), Theme::onSurfaceVariant(), this));
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(Theme::kSpace4);
    column()->addWidget(m_list);
    m_add->setIcon(AppIcons::icon(AppIcon::Add, Theme::onPrimary()));
    column()->addWidget(m_add, 0, Qt::AlignLeft);
    connect(m_add, &QPushButton::clicked, this, &StationsCard::addStation);
    // Owned by the card, so it stops with it. It updates the connection lines alone, as a full
    // refresh() would rebuild every button under the user's pointer and query the database each
    // time.
    auto *timer = new QTimer(this);
    timer->setInterval(kConnectionRefreshMs);
    connect(timer, &QTimer::timeout, this, &StationsCard::updateConnections);
    timer->start();
    refresh();
}

void StationsCard::refresh()
{
    // takeAt() hands over the layout item but not the widget it points to, so both have to be
    // disposed of here; deleting the item alone would leave the old box on screen.
    while (QLayoutItem *item = m_rows->takeAt(0)) {
        // Perhaps the sender of the click that asked for this: out of the card now, deleted later.
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    // The labels go away with their boxes, so both lists are emptied before anything can return
    // early. Otherwise the next timer tick would write to deleted labels.
    m_connections.clear();
    m_connectionIds.clear();
    QList<Station> stations;
    try {
        stations = StationService(m_database).listStations();
    } catch (const std::exception &error) {
        // A failed read leaves this message as the only row. It is in m_rows like a station box,
        // so the next refresh() removes it.
        m_rows->addWidget(textLabel(describeError(error), Theme::font(Theme::kFontBody), Theme::error(), m_list));
        return;
    }
    for (qsizetype index = 0; index < stations.size(); ++index) {
        const Station &station = stations[index];
        // The station's texts and buttons on the left, its screen's code on the right; a line between two.
        auto *box = new QFrame(m_list);
        // The border rule below names this object because QLabel is itself a QFrame: a plain
        // QFrame rule would draw the line above each text in the box too.
        box->setObjectName(QStringLiteral("stationBox"));
        if (index > 0)
            box->setStyleSheet(
                QStringLiteral("QFrame#stationBox { border-top: 1px solid %1; }").arg(Theme::outlineVariant().name()));
        auto *line = new QHBoxLayout(box);
        line->setContentsMargins(0, index > 0 ? Theme::kSpace4 : 0, 0, 0);
        line->setSpacing(Theme::kSpace4);
        auto *rows = new QVBoxLayout;
        rows->setSpacing(Theme::kSpace2);
        line->addLayout(rows, 1);
        QString title = station.name;
        if (station.isFallback)
            title += QStringLiteral(" — poste de secours");
        rows->addWidget(textLabel(title, Theme::font(Theme::kFontSubtitle, QFont::Bold), Theme::onSurface(), box));
        QLabel *connection
            = textLabel(QString(), Theme::font(Theme::kFontBody, QFont::DemiBold), Theme::onSurface(), box);
        showConnection(connection, station.id);
        rows->addWidget(connection);
        // Appended as a pair with the id on the next line; updateConnections() matches the two
        // lists by position.
        m_connections << connection;
        m_connectionIds << station.id;
        rows->addWidget(textLabel(QStringLiteral("Ticket orange après %1 min, rouge après %2 min.")
                                      .arg(station.amberMinutes)
                                      .arg(station.redMinutes),
            Theme::font(Theme::kFontBody), Theme::onSurfaceVariant(), box));

        auto *buttonBox = new QWidget(box);
        auto *buttons = new FlowLayout(buttonBox, Theme::kSpace2, Theme::kSpace2);
        // The actions below run long after this loop, when the stations list no longer exists, so
        // they copy the id and the other values they need instead of holding the station.
        const qint64 id = station.id;
        // Captures by reference, which holds because the helper is called only within this pass of
        // the loop; connect() keeps its own copy of the action.
        const auto addButton = [&](const QString &text, auto action, bool enabled = true) {
            QPushButton *button = smallButton(text, buttonBox);
            button->setEnabled(enabled);
            connect(button, &QPushButton::clicked, this, action);
            buttons->addWidget(button);
        };
        addButton(QStringLiteral("Renommer"), [this, id, name = station.name] { renameStation(id, name); });
        addButton(QStringLiteral("Minutes d’alerte"),
            [this, id, amber = station.amberMinutes, red = station.redMinutes] { changeMinutes(id, amber, red); });
        // The move buttons are disabled at the ends of the list. With three stations, index 0
        // cannot go up and index 2 cannot go down, since 2 + 1 < 3 is false; a single station can
        // do neither. The empty message makes a successful move silent, as the new order shows by
        // itself.
        addButton(
            QStringLiteral("Monter"),
            [this, id] { change([this, id] { StationService(m_database).moveStation(id, -1); }, QString()); },
            index > 0);
        addButton(
            QStringLiteral("Descendre"),
            [this, id] { change([this, id] { StationService(m_database).moveStation(id, 1); }, QString()); },
            index + 1 < stations.size());
        // The fallback station gets neither button: it already has the role, and the lines of a
        // removed station's categories need it to go to. To remove it, another station must be
        // made the fallback first.
        if (!station.isFallback) {
            addButton(QStringLiteral("Poste de secours"), [this, id] {
                change([this, id] { StationService(m_database).makeFallback(id); },
                    QStringLiteral("Poste de secours changé."));
            });
            addButton(QStringLiteral("Supprimer"), [this, id, name = station.name] {
                ConfirmDialog::ask(this, QStringLiteral("Supprimer le poste"),
                    QStringLiteral("Le poste « %1 » sera retiré ; ses catégories enverront leurs lignes au poste de "
                                   "secours.")
                        .arg(name),
                    QStringLiteral("Supprimer"), [this, id] {
                        change([this, id] { StationService(m_database).removeStation(id); },
                            QStringLiteral("Poste supprimé."));
                    });
            });
        }
        rows->addWidget(buttonBox);

        // Without an address for the station, the box has no link, no code and no renew button,
        // and its texts take the full width.
        if (const std::optional<QUrl> uri = m_runtime.buildStationUri(station.accessToken)) {
            auto *view
                = new QrLinkView(QStringLiteral("QR code ") + station.name, QrLinkView::LinkPlace::BelowCode, box);
            view->setFixedWidth(QrLinkView::kCodeSize);
            // The link reads in the column beside its code, where it has the width to wrap.
            view->linkLabel()->hide();
            QLabel *link = textLabel(
                uri->toString(QUrl::FullyEncoded), Theme::font(Theme::kFontLabel), Theme::onSurfaceVariant(), box);
            link->setTextInteractionFlags(Qt::TextSelectableByMouse);
            link->setWordWrap(true);
            // Ignoring the width hint keeps a long address, which may have no good place to break,
            // from forcing the column and the card wider.
            link->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            rows->addWidget(link);
            QPushButton *renew = smallButton(QStringLiteral("Régénérer le lien"), box);
            renew->setIcon(AppIcons::icon(AppIcon::Refresh, Theme::primary()));
            rows->addWidget(renew, 0, Qt::AlignLeft);
            connect(renew, &QPushButton::clicked, this, [this, id] {
                ConfirmDialog::ask(this, QStringLiteral("Régénérer le lien du poste"),
                    QStringLiteral("L’écran ouvert avec l’ancien lien ne recevra plus les tickets."),
                    QStringLiteral("Regenerer"), [this, id] {
                        change([this, id] { StationService(m_database).renewToken(id); },
                            QStringLiteral("Nouveau lien du poste actif. Ouvrez-le sur l’écran du poste."));
                    });
            });
            view->setLink(uri->toString(QUrl::FullyEncoded));
            line->addWidget(view, 0, Qt::AlignTop);
        }
        // Takes up the spare height when the code is taller than the texts, so these stay together
        // at the top.
        rows->addStretch(1);
        m_rows->addWidget(box);
    }
}

void StationsCard::updateConnections()
{
    // Relies on both lists having the same length and order, which refresh() ensures. After a
    // failed read they are empty and this does nothing.
    for (qsizetype i = 0; i < m_connections.size(); ++i)
        showConnection(m_connections[i], m_connectionIds[i]);
}

void StationsCard::showConnection(QLabel *label, qint64 stationId)
{
    label->setText(connectionText(m_presence, stationId));
    QPalette palette = label->palette();
    // The colour depends on isDark() alone, so a station that was never seen is coloured by what
    // isDark() answers for it, whatever its text says.
    palette.setColor(QPalette::WindowText, m_presence.isDark(stationId) ? Theme::error() : Theme::primary());
    label->setPalette(palette);
}

// Common path of the direct actions. If the work throws, the error is shown and the list stays as
// it was drawn; otherwise the list is read again before the message appears. The box holding the
// clicked button is replaced during this call, which is why refresh() defers its deletion.
void StationsCard::change(const std::function<void()> &work, const QString &done)
{
    try {
        work();
    } catch (const std::exception &error) {
        MessageBar::showError(this, error);
        return;
    }
    refresh();
    if (!done.isEmpty())
        MessageBar::showSuccess(this, done);
}

void StationsCard::addStation()
{
    auto *dialog = new FormDialog(
        QStringLiteral("Nouveau poste de préparation"), kStationDialogWidth, this, QStringLiteral("Ajouter"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QLineEdit *name = dialog->addTextField(QStringLiteral("Nom du poste"));
    // The field is read when the form saves, not when it opens. The dialog owns the field and runs
    // this, so the pointer is still valid then.
    dialog->setSaver([this, name] { StationService(m_database).addStation(name->text()); });
    connect(dialog, &QDialog::accepted, this, [this] {
        refresh();
        MessageBar::showSuccess(this, QStringLiteral("Poste ajouté."));
    });
    dialog->open();
}

void StationsCard::renameStation(qint64 id, const QString &current)
{
    auto *dialog = new FormDialog(QStringLiteral("Renommer le poste"), kStationDialogWidth, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QLineEdit *name = dialog->addTextField(QStringLiteral("Nom du poste"), current);
    dialog->setSaver([this, id, name] { StationService(m_database).renameStation(id, name->text()); });
    // The new name is not passed back to the card; redrawing reads it from the database, and also
    // gives the rename button the new name to start from.
    connect(dialog, &QDialog::accepted, this, &StationsCard::refresh);
    dialog->open();
}

void StationsCard::changeMinutes(qint64 id, int amber, int red)
{
    auto *dialog = new FormDialog(QStringLiteral("Minutes d’alerte"), kStationDialogWidth, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QLineEdit *amberField = dialog->addTextField(QStringLiteral("Orange après (min)"), QString::number(amber));
    QLineEdit *redField = dialog->addTextField(QStringLiteral("Rouge après (min)"), QString::number(red));
    // Surrounding spaces are dropped, so " 12 " is sent as 12. Text that is not a whole number is
    // sent as 0, because toInt() returns 0 when it cannot convert.
    dialog->setSaver([this, id, amberField, redField] {
        StationService(m_database)
            .setAlertMinutes(id, amberField->text().trimmed().toInt(), redField->text().trimmed().toInt());
    });
    connect(dialog, &QDialog::accepted, this, &StationsCard::refresh);
    dialog->open();
}
