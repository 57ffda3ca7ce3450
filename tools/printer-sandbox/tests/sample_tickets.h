/*
 * Builds two fixed tickets as ESC/POS bytes for the tests, laid out for the given number of
 * columns. Both set alignment, size and bold through one chain of EscPosTicket calls, and the
 * order of the calls is the order on paper. The tests compare the printed result with literal
 * text, so a changed word here needs the same change there.
 */
#pragma once

#include "common/formats.h"
#include "printing/esc_pos_ticket.h"

// A kitchen ticket and a receipt as the venue prints them, with the accents, notes and amounts that
// stress the layout.
inline QByteArray sampleKitchenTicket(int columns)
{
    // The first dish is 49 characters long, so it wraps even on 48 columns.
    EscPosTicket ticket(columns);
    ticket.align(EscPos::Alignment::centre)
        .large()
        .text(QStringLiteral("Terrasse 4"))
        .large(false)
        .text(QStringLiteral("Commande n° 128 · 19:42"))
        .align(EscPos::Alignment::left)
        .ruler()
        .text(QStringLiteral("2 x Poisson grillé à la vanille et au citron vert"))
        .bold()
        .wrapped(QStringLiteral("Note : sans piment, sauce à part « maison »"), 2)
        .bold(false)
        .text(QStringLiteral("1 x Crème brûlée"))
        .text(QStringLiteral("3 x Brochettes de zébu"))
        .bold()
        .wrapped(QStringLiteral("Bien cuites – très chaudes…"), 2)
        .bold(false)
        .ruler()
        .cut();
    return ticket.bytes();
}

inline QByteArray sampleReceipt(int columns)
{
    // The amounts add up: 36000 + 8500 + 27000 = 71500. The first dish and its amount share a line
    // on 48 columns but need two on 32.
    EscPosTicket ticket(columns);
    ticket.align(EscPos::Alignment::centre)
        .large()
        .text(QStringLiteral("Chez Lova"))
        .large(false)
        .text(QStringLiteral("Reçu"))
        .text(QStringLiteral("12/03/2025 19:58"))
        .align(EscPos::Alignment::left)
        .line(QStringLiteral("Commande"), QStringLiteral("n° 128"), u' ')
        .line(QStringLiteral("Reçu"), QStringLiteral("n° R-0057"), u' ')
        .line(QStringLiteral("Table"), QStringLiteral("Terrasse 4"), u' ')
        .ruler()
        .line(QStringLiteral("2 x Poisson grillé à la vanille"), formatMoney(36000))
        .line(QStringLiteral("1 x Crème brûlée"), formatMoney(8500))
        .line(QStringLiteral("3 x Brochettes de zébu"), formatMoney(27000))
        .ruler(u'=')
        .bold()
        .line(QStringLiteral("Total"), formatMoney(71500), u' ')
        .bold(false)
        .line(QStringLiteral("Paiement"), QStringLiteral("Espèces"), u' ')
        .feed(1)
        .centred(QStringLiteral("Merci de votre visite !"))
        .openDrawer()
        .cut(EscPos::Cut::full);
    return ticket.bytes();
}
