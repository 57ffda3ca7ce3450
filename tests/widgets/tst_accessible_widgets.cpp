/*
 * Reads the accessibility nodes of the shared widgets and compares them with the texts and states
 * those widgets show. A data row holds a function that builds a widget and the nodes expected in
 * its tree; textsAreNodes shows the widget, walks the tree and looks for a match for each of them.
 * The other tests work on a widget directly, changing its visibility, text or fraction before they
 * read the node.
 */
#include "support/widget_driver.h"
#include "widgets/chip.h"
#include "widgets/elided_label.h"
#include "widgets/empty_state.h"
#include "widgets/error_screen.h"
#include "widgets/header_card.h"
#include "widgets/image_loader.h"
#include "widgets/loading_indicator.h"
#include "widgets/loading_screen.h"
#include "widgets/product_image_tile.h"
#include "widgets/progress_track.h"
#include "widgets/status_badge.h"
#include "widgets/total_summary_card.h"

#include <QPushButton>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>

using namespace WidgetDriver;

namespace {

using Build = std::function<QWidget *()>;

// A node expected under the shown widget: its name and, unless NoRole, its role.
struct Node {
    QString name;
    QAccessible::Role role = QAccessible::NoRole;
};

} // namespace

// These types travel through the test data columns as QVariant, so the meta-type system has to
// know them; QFETCH takes them out again by the same type.
Q_DECLARE_METATYPE(Build)
Q_DECLARE_METATYPE(Node)
Q_DECLARE_METATYPE(QList<Node>)

// What assistive technology reads of the shared components and of the application's own views: every
// text shown is the name of a node, painted texts included, and cards are named groupings.
class TestAccessibleWidgets : public QObject {
    Q_OBJECT

    ImageLoader m_images;

private Q_SLOTS:
    // Rows store builders rather than widgets, so a widget is created only when its row runs, and
    // the test can own it.
    void textsAreNodes_data()
    {
        QTest::addColumn<Build>("build");
        QTest::addColumn<QList<Node>>("nodes");

        const QString longName = QStringLiteral("Jus de mangue pressé à la minute, grand verre");
        // longName is captured by value because the lambda runs after this function has returned.
        QTest::addRow("elided label cut short") << Build([longName] {
            auto *label = new ElidedLabel(longName);
            // Sixty pixels is too narrow for the sentence, so the label paints a shortened form
            // while its accessible name must stay complete.
            label->setFixedWidth(60);
            return label;
        }) << QList<Node> {{longName, QAccessible::StaticText}};
        QTest::addRow("status badge") << Build([] { return new StatusBadge(QStringLiteral("accepted")); })
                                      << QList<Node> {{QStringLiteral("Paiement accepté"), QAccessible::StaticText}};
        // The lookup is case-sensitive: "accepted" has a French label, while "Accepted" has none
        // and is shown as given.
        QTest::addRow("status badge, unknown value")
            << Build([] { return new StatusBadge(QStringLiteral("Accepted")); })
            << QList<Node> {{QStringLiteral("Accepted"), QAccessible::StaticText}};
        QTest::addRow("chip") << Build([] {
            return new Chip(AppIcon::FilterList, QStringLiteral("Traitées • Terrasse"));
        }) << QList<Node> {{QStringLiteral("Traitées • Terrasse")}};
        QTest::addRow("header card") << Build([] {
            auto *header
                = new HeaderCard(QStringLiteral("Produits"), QStringLiteral("Votre carte, produit par produit."));
            header->addAction(new QPushButton(QStringLiteral("Nouveau produit")));
            return header;
        })
                                     << QList<Node> {{QStringLiteral("Produits"), QAccessible::Grouping},
                                            {QStringLiteral("Votre carte, produit par produit."),
                                                QAccessible::StaticText},
                                            {QStringLiteral("Nouveau produit"), QAccessible::Button}};
        // The title is expected twice, as the name of the card's grouping and as the text inside
        // it; the role tells the two apart.
        QTest::addRow("summary card") << Build([] {
            return new TotalSummaryCard(QStringLiteral("Total encaisse"), QStringLiteral("11 000 MGA"),
                QStringLiteral("Total des commandes confirmées"), AppIcon::Payments);
        })
                                      << QList<Node> {{QStringLiteral("Total encaisse"), QAccessible::Grouping},
                                             {QStringLiteral("Total encaisse"), QAccessible::StaticText},
                                             {QStringLiteral("11 000 MGA"), QAccessible::StaticText},
                                             {QStringLiteral("Total des commandes confirmées"),
                                                 QAccessible::StaticText}};
        QTest::addRow("empty state") << Build([] {
            return new EmptyState(
                AppIcon::Inbox, QStringLiteral("Aucun produit"), QStringLiteral("Créez votre premier produit."));
        })
                                     << QList<Node> {{QStringLiteral("Aucun produit")},
                                            {QStringLiteral("Aucun produit"), QAccessible::StaticText},
                                            {QStringLiteral("Créez votre premier produit."), QAccessible::StaticText}};
        // With an empty image path, the tile's name still has to give the product. The lambda
        // captures this to reach m_images, which lives as long as the test object.
        QTest::addRow("product tile without image") << Build([this] {
            return new ProductImageTile(m_images, QStringLiteral("Coca Cola Zero"), QString(), 112, 112, 20);
        }) << QList<Node> {{QStringLiteral("Coca Cola Zero"), QAccessible::Graphic}};
        QTest::addRow("loading indicator")
            << Build([] { return new LoadingIndicator(40); })
            << QList<Node> {{QStringLiteral("Chargement en cours"), QAccessible::ProgressBar}};
        QTest::addRow("application loading view")
            << Build([] { return new LoadingScreen; })
            << QList<Node> {{QStringLiteral("Chargement en cours"), QAccessible::ProgressBar}};
        QTest::addRow("application error view")
            << Build([] { return new ErrorScreen(QStringLiteral("Bad state: base illisible")); })
            << QList<Node> {{QStringLiteral("Initialisation impossible"), QAccessible::StaticText},
                   {QStringLiteral("Bad state: base illisible"), QAccessible::StaticText}};
    }

    void textsAreNodes()
    {
        QFETCH(Build, build);
        QFETCH(QList<Node>, nodes);

        // The builder returns a widget without a parent, so the unique_ptr is its owner and
        // deletes it when the row ends, also after a failed check.
        std::unique_ptr<QWidget> widget(build());
        // Gives the widget at least 240 by 60 even when its size hint is smaller or invalid. The
        // elided label keeps its 60 pixels, because a fixed width limits resize.
        widget->resize(widget->sizeHint().expandedTo(QSize(240, 60)));
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
        for (const Node &node : nodes) {
            int found = 0;
            forEachAccessible(accessibleOf(widget.get()), [&](QAccessibleInterface *candidate) {
                // Invisible nodes do not count. With NoRole the name alone decides; otherwise name
                // and role must both agree.
                if (!candidate->state().invisible && candidate->text(QAccessible::Name) == node.name
                    && (node.role == QAccessible::NoRole || candidate->role() == node.role))
                    ++found;
            });
            // One match is enough and repeats are fine. On failure the message lists the names
            // read from the tree.
            QVERIFY2(found > 0,
                qPrintable(QStringLiteral("no node \"%1\" (role %2) among: %3")
                               .arg(node.name)
                               .arg(int(node.role))
                               .arg(accessibleNames(widget.get()).join(QStringLiteral(" | ")))));
        }
    }

    // The indicator is busy while it shows.
    void loadingIndicatorIsBusy()
    {
        LoadingIndicator indicator(40);
        indicator.show();
        // The same node is read before and after hide, so its busy state must follow the widget's
        // visibility instead of being fixed at creation.
        QAccessibleInterface *node = accessibleOf(&indicator);
        QVERIFY(node->state().busy);
        indicator.hide();
        QVERIFY(!node->state().busy);
    }

    // A text changed later is what is read, not the first one.
    void namesFollowTheText()
    {
        // None of the three widgets is shown here: the name has to be right as soon as the setter
        // returns.
        ElidedLabel label(QStringLiteral("Accueil"));
        label.setText(QStringLiteral("Resume du jour"));
        QCOMPARE(accessibleOf(&label)->text(QAccessible::Name), QStringLiteral("Resume du jour"));

        StatusBadge badge(QStringLiteral("pending"));
        badge.setStatus(QStringLiteral("served"));
        QCOMPARE(accessibleOf(&badge)->text(QAccessible::Name), QStringLiteral("Servie"));

        Chip chip(AppIcon::CalendarToday, QStringLiteral("Données du jour : 14/03/2026"));
        chip.setText(QStringLiteral("Date analysée : 13/03/2026"));
        QCOMPARE(accessibleOf(&chip)->text(QAccessible::Name), QStringLiteral("Date analysée : 13/03/2026"));
    }

    void progressTrackIsClamped_data()
    {
        QTest::addColumn<qreal>("fraction");
        QTest::addColumn<qreal>("shown");
        QTest::addColumn<QString>("name");
        // Names are percentages rounded to a whole number: 2/3 is 66.67, read as 67 %.
        QTest::addRow("two thirds") << 2 / 3.0 << 2 / 3.0 << "67 %";
        QTest::addRow("above one") << 1.7 << 1.0 << "100 %";
        QTest::addRow("below zero") << -0.2 << 0.0 << "0 %";
        // NaN compares false with any bound, so a plain range check would let it through; it has
        // to end at 0.
        QTest::addRow("not a number") << qreal(std::nan("")) << 0.0 << "0 %";
        QTest::addRow("infinite") << qreal(INFINITY) << 1.0 << "100 %";
    }

    void progressTrackIsClamped()
    {
        QFETCH(qreal, fraction);
        QFETCH(qreal, shown);
        QFETCH(QString, name);

        ProgressTrack track(10, Qt::lightGray, Qt::darkGreen);
        track.setFraction(fraction);
        // QCOMPARE on floating-point values is a relative fuzzy compare: two thirds need not match
        // to the last bit, while an expected 0 must be exactly 0.
        QCOMPARE(track.fraction(), shown);
        QAccessibleInterface *node = accessibleOf(&track);
        QCOMPARE(node->role(), QAccessible::ProgressBar);
        QCOMPARE(node->text(QAccessible::Name), name);
    }
};

// Widgets need a QApplication, which this macro creates before it runs the slots.
QTEST_MAIN(TestAccessibleWidgets)
#include "tst_accessible_widgets.moc"
