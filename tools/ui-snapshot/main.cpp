// Renders the administration shell at a given window size and saves it as a PNG, to look at the
// interface without a desktop session (works offscreen and under Xvfb).
//
//   ui-snapshot <output.png> [width] [height] [section index] [--drawer] [--serve] [--now <date-time>]
//               [--press <button text>] [--show <card title>]
//   ui-snapshot <output.png> --gallery      the shared components side by side
//
// The shell reads the database of $SERVORA_DATA_DIR (or the user's data folder) like the application,
// and speaks French like it. --serve starts the local web server first (on $SERVORA_HTTP_PORT, else
// 8080), as an earlier visit of the "Validation" section would have. --now pins the clock (ISO form,
// local time: "2026-06-30T22:00"), for a data set written around another day. --press clicks the
// button of the section with that text and saves the window it opens (a dialog) instead of the shell.
// --show scrolls the section until the card with that title is at the top of the window.

#include "app/application_root.h"
#include "app/install_french_translations.h"
#include "common/clock.h"
#include "database/database_helper.h"
#include "screens/shell/admin_shell.h"
#include "server/local_http_server_service.h"
#include "widgets/data_screen.h"
#include "widgets/empty_state.h"
#include "widgets/image_loader.h"
#include "widgets/loading_indicator.h"
#include "widgets/product_image_tile.h"
#include "widgets/status_badge.h"
#include "widgets/surface_card.h"
#include "widgets/theme.h"
#include "widgets/titled_card.h"
#include "widgets/total_summary_card.h"

#include <QApplication>
#include <QBuffer>
#include <QCoroTask>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

namespace {

void settle(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// Screens read their data on the database's workers: waits (30 s at most) until the shown section has
// its page, however long a large history takes on a busy machine.
void settleLoads(AdminShell &shell)
{
    QElapsedTimer limit;
    limit.start();
    const auto loading = [&shell] {
        auto *screen = qobject_cast<DataScreen *>(shell.currentScreen());
        return screen && screen->isLoading();
    };
    while (loading() && limit.elapsed() < 30000)
        settle(50);
}

QString sampleImageUri()
{
    QImage image(240, 240, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QColor(0xFFE8D5B5));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0xFFC0392B));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(120, 120), 80, 80);
    painter.setBrush(QColor(0xFFF1C40F));
    painter.drawEllipse(QPointF(120, 120), 60, 60);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

// Every shared component once, to judge them together.
QWidget *gallery(ImageLoader &images)
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(24);

    auto *badges = new QHBoxLayout;
    for (const char *status :
        {"active", "inactive", "accepted", "refused", "expired", "technical_error", "served", "pending", "other"})
        badges->addWidget(new StatusBadge(QString::fromLatin1(status)));
    badges->addStretch(1);
    column->addLayout(badges);

    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(16);
    tiles->addWidget(new ProductImageTile(images, QStringLiteral("Coca Cola Zero"), QString(), 112, 112, 20));
    tiles->addWidget(new ProductImageTile(images, QStringLiteral("x"), QStringLiteral("/missing.png"), 112, 112, 20));
    tiles->addWidget(new ProductImageTile(images, QStringLiteral("   "), QString(), 112, 112, 20));
    tiles->addWidget(new ProductImageTile(images, QStringLiteral("Pizza"), sampleImageUri(), 112, 112, 20));
    tiles->addWidget(new ProductImageTile(images, QStringLiteral("Jus de mangue"), QString(), 120, 120, 24));
    tiles->addWidget(new LoadingIndicator(40), 0, Qt::AlignVCenter);
    tiles->addStretch(1);
    column->addLayout(tiles);

    auto *controls = new QHBoxLayout;
    controls->setSpacing(12);
    controls->addWidget(new QPushButton(QStringLiteral("Enregistrer")));
    for (const char *variant : {"tonal", "outlined", "text", "danger"}) {
        auto *button = new QPushButton(QString::fromLatin1(variant));
        button->setProperty("variant", QString::fromLatin1(variant));
        controls->addWidget(button);
    }
    auto *field = new QLineEdit;
    field->setPlaceholderText(QStringLiteral("Nom du produit"));
    controls->addWidget(field, 1);
    column->addLayout(controls);

    auto *cards = new QHBoxLayout;
    cards->setSpacing(16);
    auto *card = new TotalSummaryCard(QStringLiteral("Total encaisse"), QStringLiteral("125 000 MGA"),
        QStringLiteral("Total des commandes confirmées"), AppIcon::Payments);
    card->setFixedSize(270, 180);
    cards->addWidget(card);
    auto *empty = new SurfaceCard;
    auto *emptyLayout = new QVBoxLayout(empty);
    emptyLayout->addWidget(new EmptyState(AppIcon::Inbox, QStringLiteral("Aucune commande"),
        QStringLiteral("Les commandes confirmées apparaîtront ici.")));
    cards->addWidget(empty, 1);
    column->addLayout(cards, 1);
    return page;
}

// Starts the web server; the failure's text, or nothing. (A task that throws would never hand control
// back to waitFor.)
QCoro::Task<QString> startServer(LocalHttpServerService &server)
{
    try {
        co_await server.start();
    } catch (const std::exception &error) {
        co_return QString::fromUtf8(error.what());
    }
    co_return QString();
}

// Removes "option value" from the arguments; the value, or nothing.
QString takeOptionValue(QStringList &args, const QString &option)
{
    const qsizetype at = args.indexOf(option);
    if (at < 0 || at + 1 >= args.size())
        return {};
    const QString value = args.at(at + 1);
    args.remove(at, 2);
    return value;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    installFrenchTranslations(application);
    applyTheme(application);
    QStringList args = application.arguments().mid(1);
    const bool drawer = args.removeAll(QStringLiteral("--drawer")) > 0;
    const bool serve = args.removeAll(QStringLiteral("--serve")) > 0;
    const QString now = takeOptionValue(args, QStringLiteral("--now"));
    const QString press = takeOptionValue(args, QStringLiteral("--press"));
    const QString show = takeOptionValue(args, QStringLiteral("--show"));
    if (!now.isEmpty()) {
        const QDateTime pinned = QDateTime::fromString(now, Qt::ISODate);
        if (!pinned.isValid()) {
            QTextStream(stderr) << "not a date-time: " << now << "\n";
            return 2;
        }
        Clock::setFixed(pinned);
    }
    if (args.isEmpty()) {
        QTextStream(stderr) << "usage: ui-snapshot <output.png> [width] [height] [section] [--drawer] [--serve]\n";
        return 2;
    }
    const QString output = args.value(0);
    // Opens nothing yet: the gallery only borrows its image loader.
    ApplicationRoot root(DatabaseHelper::defaultDatabasePath());
    if (args.value(1) == QLatin1String("--gallery")) {
        QWidget *page = gallery(root.images());
        page->resize(1100, 640);
        page->show();
        settle(300);
        return page->grab().save(output) ? 0 : 1;
    }
    const int width = args.value(1, QStringLiteral("1280")).toInt();
    const int height = args.value(2, QStringLiteral("800")).toInt();
    const int section = args.value(3, QStringLiteral("0")).toInt();

    root.database().database();
    if (serve) {
        const QString failure = QCoro::waitFor(startServer(root.server()));
        if (!failure.isEmpty()) {
            QTextStream(stderr) << "cannot start the server: " << failure << "\n";
            return 1;
        }
    }
    AdminShell shell(root.adminContext());
    shell.setWindowTitle(QStringLiteral("servora"));
    shell.resize(width, height);
    shell.show();
    settle(100);
    shell.selectSection(section);
    if (drawer)
        shell.openDrawer();
    settle(600);
    settleLoads(shell);

    if (!show.isEmpty()) {
        TitledCard *card = nullptr;
        for (TitledCard *candidate : shell.findChildren<TitledCard *>())
            if (candidate->isVisible() && candidate->title() == show)
                card = candidate;
        QScrollArea *scroll = nullptr;
        for (QWidget *up = card; up && !scroll; up = up->parentWidget())
            scroll = qobject_cast<QScrollArea *>(up);
        if (!scroll) {
            QTextStream(stderr) << "no card \"" << show << "\" on this section\n";
            return 1;
        }
        scroll->verticalScrollBar()->setValue(card->mapTo(scroll->widget(), QPoint(0, 0)).y());
        settle(300);
    }
    QWidget *shown = &shell;
    if (!press.isEmpty()) {
        QAbstractButton *button = nullptr;
        for (QAbstractButton *candidate : shell.findChildren<QAbstractButton *>())
            if (candidate->isVisible() && candidate->text() == press)
                button = candidate;
        if (!button) {
            QTextStream(stderr) << "no button \"" << press << "\" on this section\n";
            return 1;
        }
        button->click();
        settle(800);
        for (QWidget *window : QApplication::topLevelWidgets())
            if (qobject_cast<QDialog *>(window) && window->isVisible())
                shown = window;
    }
    if (!shown->grab().save(output)) {
        QTextStream(stderr) << "cannot write " << output << "\n";
        return 1;
    }
    return 0;
}
