/*
 * Draws the application's icons from vector outlines and keeps finished pixmaps for reuse. A glyph
 * function turns an icon value into lines and solid shapes in 24-unit coordinates; the painting
 * code moves and scales these into the caller's rectangle and draws them in one colour. Pixmaps
 * are made by that same painting code, then held in a process-wide table keyed by icon, colour,
 * size and pixel ratio, and QIcon objects are assembled from two such pixmaps. A caller that
 * paints directly bypasses the table, so the outlines are built anew at each such call.
 */
#include "widgets/app_icons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

namespace {

// The outlines below are written in these units, y growing downwards, and paint() scales them by
// side / kGrid: at 48 pixels a unit is 2 pixels.
constexpr qreal kGrid = 24.0;
// In grid units as well, so line width grows with the icon: 2 pixels at size 24, 4 at size 48. An
// outline needs one free unit around it, or half its line falls outside the square.
constexpr qreal kStroke = 2.0;
// Bounds the memory of the pixmap table; reaching it empties the table rather than evicting single
// entries.
constexpr qsizetype kMaxDrawnIcons = 512;

// Key of the pixmap table. A further parameter that changes the drawing has to become a field here
// and enter qHash(), or two different pictures would share one entry.
struct DrawnIcon {
    int icon = 0;
    QRgb color = 0;
    int size = 0;
    qreal devicePixelRatio = 1;
    bool operator==(const DrawnIcon &) const = default;
};

// QHash finds this overload through the key's namespace. It has to mix only fields that the
// equality also compares, so that equal keys get equal hashes.
size_t qHash(const DrawnIcon &key, size_t seed = 0)
{
    return qHashMulti(seed, key.icon, key.color, key.size, key.devicePixelRatio);
}

QPainterPath roundedRect(qreal x, qreal y, qreal w, qreal h, qreal r)
{
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), r, r);
    return path;
}

QPainterPath circle(qreal cx, qreal cy, qreal r)
{
    QPainterPath path;
    path.addEllipse(QPointF(cx, cy), r, r);
    return path;
}

// Joins the points in order and leaves the path open; callers that want an outline close it
// themselves. An empty list gives an empty path.
QPainterPath polyline(std::initializer_list<QPointF> points)
{
    QPainterPath path;
    bool first = true;
    for (const QPointF &point : points) {
        if (first)
            path.moveTo(point);
        else
            path.lineTo(point);
        first = false;
    }
    return path;
}

// A cloud lying on a flat base, shared by the server-state icons.
QPainterPath cloudOutline()
{
    // Runs clockwise from the left end of the base, so closing the path draws the base itself,
    // from (17, 19) back to (7, 19).
    QPainterPath cloud;
    cloud.moveTo(7, 19);
    cloud.quadTo(2.5, 19, 2.5, 14.8);
    cloud.quadTo(2.5, 11, 6.4, 10.5);
    cloud.quadTo(7.6, 5, 12.6, 5);
    cloud.quadTo(17.2, 5, 18.2, 9.8);
    cloud.quadTo(21.5, 10.6, 21.5, 14.4);
    cloud.quadTo(21.5, 19, 17, 19);
    cloud.closeSubpath();
    return cloud;
}

// Outlines (stroked) and solid parts (filled) of one icon on the 24-unit grid.
struct Glyph {
    // Drawn first and never filled, so a shape that should be solid has to be listed in fills too.
    QList<QPainterPath> strokes;
    QList<QPainterPath> fills;
};

// Builds the geometry from scratch at each call. The switch has no default: a value without a case
// leaves both lists empty and paints nothing, so each new AppIcon needs a case here.
Glyph glyph(AppIcon icon)
{
    Glyph g;
    switch (icon) {
    case AppIcon::Dashboard:
        g.strokes = {roundedRect(3.5, 3.5, 7, 9, 2), roundedRect(13.5, 3.5, 7, 5, 2), roundedRect(13.5, 11.5, 7, 9, 2),
            roundedRect(3.5, 15.5, 7, 5, 2)};
        break;
    case AppIcon::Category: {
        QPainterPath triangle = polyline({{12, 3}, {16.8, 10.5}, {7.2, 10.5}});
        triangle.closeSubpath();
        g.strokes = {triangle, circle(17, 17, 3.6), roundedRect(3.5, 13.5, 7, 7, 1.6)};
        break;
    }
    case AppIcon::Lunch: {
        QPainterPath dome;
        dome.moveTo(4, 17);
        // Arc angles count anticlockwise from three o'clock, so starting at 180 with a sweep of
        // -180 goes from (4, 17) over the top at (12, 9) to (20, 17); closing adds the flat base.
        dome.arcTo(QRectF(4, 9, 16, 16), 180, -180);
        dome.closeSubpath();
        g.strokes = {dome, polyline({{2.5, 20.5}, {21.5, 20.5}}), polyline({{12, 6.5}, {12, 9}})};
        g.fills = {circle(12, 5.2, 1.6)};
        break;
    }
    case AppIcon::Inventory: {
        QPainterPath body;
        // Left open at the top: the lower edge of the lid, at 4 + 5.5 = 9.5, already closes it.
        body.moveTo(5, 9.5);
        body.lineTo(5, 18.5);
        body.quadTo(5, 20.5, 7, 20.5);
        body.lineTo(17, 20.5);
        body.quadTo(19, 20.5, 19, 18.5);
        body.lineTo(19, 9.5);
        g.strokes = {roundedRect(3, 4, 18, 5.5, 1.8), body, polyline({{10, 13.5}, {14, 13.5}})};
        break;
    }
    case AppIcon::Table:
        // A pedestal table between two chairs, seen from the side.
        g.strokes = {polyline({{7, 10.5}, {17, 10.5}}), polyline({{12, 10.5}, {12, 19.5}}),
            polyline({{9.5, 19.5}, {14.5, 19.5}}), polyline({{2.5, 6}, {2.5, 19.5}}),
            polyline({{2.5, 14.5}, {6, 14.5}, {6, 19.5}}), polyline({{21.5, 6}, {21.5, 19.5}}),
            polyline({{21.5, 14.5}, {18, 14.5}, {18, 19.5}})};
        break;
    case AppIcon::QrCode:
        g.strokes
            = {roundedRect(3.5, 3.5, 7, 7, 1.8), roundedRect(13.5, 3.5, 7, 7, 1.8), roundedRect(3.5, 13.5, 7, 7, 1.8)};
        g.fills = {roundedRect(5.8, 5.8, 2.4, 2.4, 0.6), roundedRect(15.8, 5.8, 2.4, 2.4, 0.6),
            roundedRect(5.8, 15.8, 2.4, 2.4, 0.6), roundedRect(13, 13, 3, 3, 0.8), roundedRect(18, 13, 3, 3, 0.8),
            roundedRect(13, 18, 3, 3, 0.8), roundedRect(18, 18, 3, 3, 0.8), roundedRect(15.5, 15.5, 3, 3, 0.8)};
        break;
    case AppIcon::Receipt: {
        QPainterPath paper = polyline({{5, 2.5}, {19, 2.5}, {19, 21.5}, {16.67, 20}, {14.33, 21.5}, {12, 20},
            {9.67, 21.5}, {7.33, 20}, {5, 21.5}});
        paper.closeSubpath();
        g.strokes = {paper, polyline({{9, 7.5}, {15, 7.5}}), polyline({{9, 11.5}, {15, 11.5}}),
            polyline({{9, 15.5}, {12.5, 15.5}})};
        break;
    }
    case AppIcon::LineChart:
        g.strokes = {polyline({{3.5, 3.5}, {3.5, 20.5}, {20.5, 20.5}}),
            polyline({{7.5, 15.5}, {11, 11}, {14.5, 13.5}, {20, 7}})};
        break;
    case AppIcon::Download: {
        QPainterPath tray = polyline({{4, 15.5}, {4, 18.5}});
        tray.quadTo(4, 20.5, 6, 20.5);
        tray.lineTo(18, 20.5);
        tray.quadTo(20, 20.5, 20, 18.5);
        tray.lineTo(20, 15.5);
        g.strokes = {polyline({{12, 3.5}, {12, 15}}), polyline({{7.5, 10.5}, {12, 15}, {16.5, 10.5}}), tray};
        break;
    }
    case AppIcon::VerifiedUser: {
        QPainterPath shield;
        shield.moveTo(12, 2.5);
        shield.lineTo(19.5, 5.5);
        shield.lineTo(19.5, 11);
        // The two curves mirror each other about x = 12, so x values pair up to 24, as 16.3 and
        // 7.7 do; change one side together with the other.
        shield.cubicTo(19.5, 16, 16.3, 19.6, 12, 21.5);
        shield.cubicTo(7.7, 19.6, 4.5, 16, 4.5, 11);
        shield.lineTo(4.5, 5.5);
        shield.closeSubpath();
        g.strokes = {shield, polyline({{8.7, 12}, {11, 14.3}, {15.5, 9.6}})};
        break;
    }
    case AppIcon::SupportAgent: {
        QPainterPath band;
        band.moveTo(4.5, 12);
        band.arcTo(QRectF(4.5, 3.5, 15, 15), 180, -180);
        QPainterPath mic;
        mic.moveTo(19.5, 17);
        mic.quadTo(19.5, 20.5, 15.5, 20.5);
        mic.lineTo(13.5, 20.5);
        g.strokes = {band, roundedRect(3, 12, 4, 6, 1.6), roundedRect(17, 12, 4, 6, 1.6), mic};
        g.fills = {circle(12.2, 20.5, 1.6)};
        break;
    }
    case AppIcon::Payments:
        g.strokes = {roundedRect(2.5, 6, 19, 12, 2.5), circle(12, 12, 2.6)};
        g.fills = {circle(6.3, 12, 1.1), circle(17.7, 12, 1.1)};
        break;
    case AppIcon::PendingActions:
        g.strokes = {circle(12, 12, 9), polyline({{12, 7}, {12, 12}, {15.5, 14}})};
        break;
    case AppIcon::TaskDone: {
        QPainterPath ring;
        // This point is where the arc begins, 18 degrees up on a circle of radius 9. Sweeping 315
        // degrees leaves a 45 degree gap at the right, from y 9.2 down to about 16.1.
        ring.moveTo(20.6, 9.2);
        ring.arcTo(QRectF(3, 3, 18, 18), 18, 315);
        g.strokes = {ring, polyline({{8, 11.5}, {11.5, 15}, {20.5, 5.5}})};
        break;
    }
    case AppIcon::ErrorOutline:
        g.strokes = {circle(12, 12, 9), polyline({{12, 7.5}, {12, 12.8}})};
        g.fills = {circle(12, 16.3, 1.25)};
        break;
    case AppIcon::Info:
        g.strokes = {circle(12, 12, 9), polyline({{12, 11}, {12, 16.5}})};
        g.fills = {circle(12, 7.7, 1.25)};
        break;
    case AppIcon::Menu:
        g.strokes = {polyline({{4, 7}, {20, 7}}), polyline({{4, 12}, {20, 12}}), polyline({{4, 17}, {20, 17}})};
        break;
    case AppIcon::Close:
        g.strokes = {polyline({{6, 6}, {18, 18}}), polyline({{18, 6}, {6, 18}})};
        break;
    case AppIcon::Add:
        g.strokes = {polyline({{12, 5}, {12, 19}}), polyline({{5, 12}, {19, 12}})};
        break;
    case AppIcon::Check:
        g.strokes = {polyline({{5, 12.5}, {9.5, 17}, {19, 7.5}})};
        break;
    case AppIcon::Edit: {
        QPainterPath pencil = polyline({{15.5, 4.5}, {19.5, 8.5}, {8.5, 19.5}, {4, 20}, {4.5, 15.5}});
        pencil.closeSubpath();
        g.strokes = {pencil, polyline({{13, 7}, {17, 11}})};
        break;
    }
    case AppIcon::Delete: {
        QPainterPath bin = polyline({{5.5, 6.5}, {6.5, 19}});
        bin.quadTo(6.6, 20.5, 8.2, 20.5);
        bin.lineTo(15.8, 20.5);
        bin.quadTo(17.4, 20.5, 17.5, 19);
        bin.lineTo(18.5, 6.5);
        g.strokes = {polyline({{3.5, 6.5}, {20.5, 6.5}}), bin, polyline({{9, 6.5}, {9.5, 3.5}, {14.5, 3.5}, {15, 6.5}}),
            polyline({{10, 10.5}, {10, 16.5}}), polyline({{14, 10.5}, {14, 16.5}})};
        break;
    }
    case AppIcon::Search:
        g.strokes = {circle(10.5, 10.5, 6.5), polyline({{15.5, 15.5}, {20.5, 20.5}})};
        break;
    case AppIcon::Refresh: {
        QPainterPath arc;
        // Places the pen at 30 degrees without drawing; arcTo() alone would add a line from (0,
        // 0), the position of an empty path. The 300 degree sweep then leaves a 60 degree gap at
        // the right.
        arc.arcMoveTo(QRectF(4, 4, 16, 16), 30);
        arc.arcTo(QRectF(4, 4, 16, 16), 30, 300);
        g.strokes = {arc, polyline({{19.5, 3.5}, {19.3, 8.3}, {14.6, 8}})};
        break;
    }
    case AppIcon::Calendar:
        g.strokes = {roundedRect(3.5, 5, 17, 15.5, 2.5), polyline({{3.5, 10}, {20.5, 10}}), polyline({{8, 3}, {8, 7}}),
            polyline({{16, 3}, {16, 7}})};
        g.fills = {circle(8, 14.5, 1.1), circle(12, 14.5, 1.1), circle(16, 14.5, 1.1)};
        break;
    case AppIcon::Image:
        g.strokes = {
            roundedRect(3.5, 3.5, 17, 17, 2.5), polyline({{4, 17.5}, {9, 12.5}, {13, 16.5}, {15.5, 14}, {20, 18.5}})};
        g.fills = {circle(15.5, 8.5, 1.8)};
        break;
    case AppIcon::Print:
        g.strokes = {polyline({{7, 8.5}, {7, 3.5}, {17, 3.5}, {17, 8.5}}), roundedRect(3.5, 8.5, 17, 8.5, 2),
            roundedRect(7, 14, 10, 6.5, 1)};
        break;
    case AppIcon::Link: {
        QPainterPath left;
        // A radius of half the height makes each link a capsule, and the two overlap by 2 units,
        // from x 11 to 13.
        left.addRoundedRect(QRectF(2.5, 8, 10.5, 8), 4, 4);
        QPainterPath right;
        right.addRoundedRect(QRectF(11, 8, 10.5, 8), 4, 4);
        g.strokes = {left, right};
        break;
    }
    case AppIcon::Copy:
        // Strokes hide nothing beneath them, so of the rear sheet just the parts that the front
        // one would not cover are drawn.
        g.strokes = {roundedRect(8.5, 8.5, 12, 12, 2.2), polyline({{15.5, 5.5}, {15.5, 5}, {15.5, 3.5}, {5.5, 3.5}}),
            polyline({{3.5, 5.5}, {3.5, 15.5}})};
        break;
    case AppIcon::Inbox: {
        QPainterPath tray = polyline({{3.5, 13}, {8, 13}, {9.5, 15.5}, {14.5, 15.5}, {16, 13}, {20.5, 13}});
        QPainterPath box = polyline({{6.5, 4.5}, {17.5, 4.5}, {20.5, 13}, {20.5, 18}});
        box.quadTo(20.5, 20, 18.5, 20);
        box.lineTo(5.5, 20);
        box.quadTo(3.5, 20, 3.5, 18);
        box.lineTo(3.5, 13);
        box.closeSubpath();
        g.strokes = {box, tray};
        break;
    }
    case AppIcon::MoreVert:
        g.fills = {circle(12, 5.5, 1.9), circle(12, 12, 1.9), circle(12, 18.5, 1.9)};
        break;
    case AppIcon::FilterList:
        g.strokes = {polyline({{4, 7}, {20, 7}}), polyline({{7, 12}, {17, 12}}), polyline({{10, 17}, {14, 17}})};
        break;
    case AppIcon::CalendarToday:
        g.strokes = {roundedRect(3.5, 5, 17, 15.5, 2.5), polyline({{3.5, 10}, {20.5, 10}}),
            polyline({{8, 3}, {8, 6.5}}), polyline({{16, 3}, {16, 6.5}})};
        g.fills = {roundedRect(7, 13, 4, 4, 0.8)};
        break;
    case AppIcon::EventAvailable:
        g.strokes
            = {roundedRect(3.5, 5, 17, 15.5, 2.5), polyline({{3.5, 10}, {20.5, 10}}), polyline({{8, 3}, {8, 6.5}}),
                polyline({{16, 3}, {16, 6.5}}), polyline({{8.5, 15}, {11, 17.5}, {15.5, 13}})};
        break;
    case AppIcon::Warning: {
        QPainterPath triangle = polyline({{12, 3.5}, {21, 19.5}, {3, 19.5}});
        triangle.closeSubpath();
        g.strokes = {triangle, polyline({{12, 9.5}, {12, 13.5}})};
        g.fills = {circle(12, 16.6, 1.2)};
        break;
    }
    case AppIcon::TrendingUp:
        g.strokes = {polyline({{3, 17}, {9, 11}, {13, 15}, {21, 7}}), polyline({{15, 7}, {21, 7}, {21, 13}})};
        break;
    case AppIcon::Folder: {
        QPainterPath folder
            = polyline({{3.5, 6.5}, {3.5, 18.5}, {20.5, 18.5}, {20.5, 8.5}, {12, 8.5}, {10, 5.5}, {4.5, 5.5}});
        folder.closeSubpath();
        g.strokes = {folder};
        break;
    }
    case AppIcon::Email:
        g.strokes = {roundedRect(3, 5.5, 18, 13, 2), polyline({{3.5, 7}, {12, 13}, {20.5, 7}})};
        break;
    case AppIcon::Phone: {
        QPainterPath handset;
        handset.moveTo(6.5, 3.5);
        handset.lineTo(9.5, 3.5);
        handset.lineTo(11, 8);
        handset.lineTo(8.8, 9.6);
        handset.cubicTo(10, 12, 12, 14, 14.4, 15.2);
        handset.lineTo(16, 13);
        handset.lineTo(20.5, 14.5);
        handset.lineTo(20.5, 17.5);
        handset.quadTo(20.5, 20.5, 17.5, 20.5);
        handset.cubicTo(10, 20, 4, 14, 3.5, 6.5);
        handset.quadTo(3.5, 3.5, 6.5, 3.5);
        g.strokes = {handset};
        break;
    }
    case AppIcon::PlayArrow: {
        QPainterPath play = polyline({{8, 5}, {19, 12}, {8, 19}});
        play.closeSubpath();
        // Stroking the same shape that is filled rounds its corners and widens it by one unit all
        // round, half the line width.
        g.strokes = {play};
        g.fills = {play};
        break;
    }
    case AppIcon::Stop:
        g.strokes = {roundedRect(6, 6, 12, 12, 2)};
        g.fills = {roundedRect(6, 6, 12, 12, 2)};
        break;
    case AppIcon::Key:
        g.strokes
            = {circle(8, 12, 4.2), polyline({{12.2, 12}, {21, 12}, {21, 15.5}}), polyline({{17.5, 12}, {17.5, 15}})};
        break;
    case AppIcon::Schedule:
        g.strokes = {circle(12, 12, 8.5), polyline({{12, 7.5}, {12, 12}, {15.5, 14}})};
        break;
    case AppIcon::Wifi: {
        QPainterPath outer;
        outer.arcMoveTo(QRectF(2, 5, 20, 20), 45);
        outer.arcTo(QRectF(2, 5, 20, 20), 45, 90);
        QPainterPath inner;
        inner.arcMoveTo(QRectF(6, 9.5, 12, 12), 45);
        inner.arcTo(QRectF(6, 9.5, 12, 12), 45, 90);
        g.strokes = {outer, inner};
        g.fills = {circle(12, 18.5, 1.6)};
        break;
    }
    case AppIcon::Visibility: {
        QPainterPath eye;
        // A quadratic curve reaches half way to its control point: with 2 and 22 as controls the
        // lids peak at y 7 and 17, leaving 2 units around the ring of radius 3.
        eye.moveTo(2.5, 12);
        eye.quadTo(12, 2, 21.5, 12);
        eye.quadTo(12, 22, 2.5, 12);
        g.strokes = {eye, circle(12, 12, 3)};
        break;
    }
    case AppIcon::Remove:
        g.strokes = {polyline({{5, 12}, {19, 12}})};
        break;
    case AppIcon::BugReport: {
        // A beetle: round body split down the middle, head, antennae and three legs a side.
        QPainterPath legs;
        for (const qreal y : {10.5, 14.0, 17.5}) {
            legs.moveTo(7, y);
            legs.lineTo(3.8, y - 1.2);
            legs.moveTo(17, y);
            legs.lineTo(20.2, y - 1.2);
        }
        g.strokes = {roundedRect(7, 8, 10, 12.5, 5), polyline({{12, 11}, {12, 20}}), legs,
            polyline({{9.5, 8.2}, {8, 4.5}}), polyline({{14.5, 8.2}, {16, 4.5}})};
        g.fills = {circle(12, 7.6, 2.4)};
        break;
    }
    case AppIcon::SwapVert:
        // Two arrows side by side, one up, one down.
        g.strokes = {polyline({{8.5, 19.5}, {8.5, 5}}), polyline({{4.5, 9}, {8.5, 5}, {12.5, 9}}),
            polyline({{15.5, 4.5}, {15.5, 19}}), polyline({{11.5, 15}, {15.5, 19}, {19.5, 15}})};
        break;
    case AppIcon::Rocket: {
        QPainterPath hull;
        hull.moveTo(12, 2.5);
        hull.cubicTo(15.8, 5, 16.5, 9.5, 15.5, 15.5);
        hull.lineTo(8.5, 15.5);
        hull.cubicTo(7.5, 9.5, 8.2, 5, 12, 2.5);
        hull.closeSubpath();
        QPainterPath leftFin = polyline({{8.6, 11}, {5.5, 14}, {5.5, 17.5}, {8.5, 15.5}});
        QPainterPath rightFin = polyline({{15.4, 11}, {18.5, 14}, {18.5, 17.5}, {15.5, 15.5}});
        g.strokes = {hull, leftFin, rightFin, circle(12, 9, 1.8), polyline({{10.5, 18.5}, {10.5, 20.5}}),
            polyline({{13.5, 18.5}, {13.5, 20.5}}), polyline({{12, 18.5}, {12, 21.5}})};
        break;
    }
    case AppIcon::Hourglass: {
        QPainterPath glass;
        glass.moveTo(7, 3.5);
        glass.lineTo(7, 6.5);
        glass.quadTo(7, 9.5, 12, 12);
        glass.quadTo(17, 9.5, 17, 6.5);
        glass.lineTo(17, 3.5);
        glass.moveTo(7, 20.5);
        glass.lineTo(7, 17.5);
        glass.quadTo(7, 14.5, 12, 12);
        glass.quadTo(17, 14.5, 17, 17.5);
        glass.lineTo(17, 20.5);
        g.strokes = {glass, polyline({{5, 3.5}, {19, 3.5}}), polyline({{5, 20.5}, {19, 20.5}})};
        break;
    }
    case AppIcon::CloudDone:
        g.strokes = {cloudOutline(), polyline({{8.8, 14}, {11, 16.2}, {15.4, 11.8}})};
        break;
    case AppIcon::CloudOff:
        g.strokes = {cloudOutline(), polyline({{3.5, 3.5}, {20.5, 20.5}})};
        break;
    case AppIcon::Tune:
        g.strokes = {polyline({{3.5, 6.5}, {20.5, 6.5}}), polyline({{3.5, 12}, {20.5, 12}}),
            polyline({{3.5, 17.5}, {20.5, 17.5}})};
        g.fills = {circle(8, 6.5, 2.4), circle(16, 12, 2.4), circle(10, 17.5, 2.4)};
        break;
    case AppIcon::Settings: {
        // A cog: eight rounded teeth around a ring.
        QPainterPath cog;
        for (int i = 0; i < 8; ++i) {
            QTransform turn;
            // The turn applied last here acts first on the points: the tooth is rotated about (0,
            // 0), then moved to the centre (12, 12). Swapping the calls would swing the teeth
            // around the icon's corner. With i = 2 the tooth above the centre lands to its right.
            turn.translate(12, 12);
            turn.rotate(i * 45.0);
            cog.addPath(turn.map(roundedRect(-1.8, -9.5, 3.6, 4, 1)));
        }
        g.strokes = {circle(12, 12, 5.6), circle(12, 12, 2.4)};
        g.fills = {cog};
        break;
    }
    case AppIcon::Checklist:
        g.strokes = {polyline({{3.5, 7}, {5.5, 9}, {9, 5.5}}), polyline({{3.5, 15.5}, {5.5, 17.5}, {9, 14}}),
            polyline({{12.5, 7.5}, {20.5, 7.5}}), polyline({{12.5, 16}, {20.5, 16}})};
        break;
    case AppIcon::PictureAsPdf: {
        // A page with a folded corner and a label across it.
        QPainterPath page = polyline({{7, 3.5}, {14.5, 3.5}, {19, 8}, {19, 20.5}, {7, 20.5}});
        page.closeSubpath();
        g.strokes = {page, polyline({{14.5, 3.5}, {14.5, 8}, {19, 8}})};
        g.fills = {roundedRect(3, 11.5, 13, 6, 1.5)};
        break;
    }
    case AppIcon::Lan:
        // One box wired to two others.
        g.strokes = {roundedRect(9, 3.5, 6, 5, 1), roundedRect(3.5, 15.5, 6, 5, 1), roundedRect(14.5, 15.5, 6, 5, 1),
            polyline({{12, 8.5}, {12, 12}}), polyline({{6.5, 15.5}, {6.5, 12}, {17.5, 12}, {17.5, 15.5}})};
        break;
    }
    return g;
}

} // namespace

// Leaves the painter as it was found. Nothing is cached here, so a caller may pass a fractional
// rectangle or a colour that changes at each frame without filling the table.
void AppIcons::paint(QPainter &painter, AppIcon icon, const QRectF &rect, const QColor &color)
{
    const qreal side = qMin(rect.width(), rect.height());
    const Glyph g = glyph(icon);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Has to come before the scaling, as these offsets are in the caller's units.
    painter.translate(rect.center().x() - side / 2, rect.center().y() - side / 2);
    painter.scale(side / kGrid, side / kGrid);
    QPen pen(color, kStroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    // Without this an open path would be filled too, as if it were closed, by whatever brush the
    // caller had set.
    painter.setBrush(Qt::NoBrush);
    for (const QPainterPath &path : g.strokes)
        painter.drawPath(path);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    for (const QPainterPath &path : g.fills)
        painter.drawPath(path);
    painter.restore();
}

// Returns a shared copy of the stored pixmap, drawing it on the first request. The table has no
// lock, so calls belong on the GUI thread, as QPixmap work does.
QPixmap AppIcons::pixmap(AppIcon icon, int size, const QColor &color, qreal devicePixelRatio)
{
    // A list of hundreds of cards asks for the same few icons again and again: each is drawn once. The
    // screens use a few dozen icon, colour and size combinations.
    static QHash<DrawnIcon, QPixmap> drawn;
    // rgba() carries the alpha, so a translucent tint and its opaque colour get separate entries.
    const DrawnIcon key {int(icon), color.rgba(), size, devicePixelRatio};
    if (const auto found = drawn.constFind(key); found != drawn.constEnd())
        return *found;
    // Device pixels: size 24 at ratio 1.5 gives 36 × 36. Setting the ratio next lets the painter
    // below work in logical units, so the icon fills 0 to 24.
    QPixmap pixmap(QSize(size, size) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap holds undefined pixels, so it has to be cleared before the icon is drawn on it.
    pixmap.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixmap is stored and returned; copying it
        // while it is still being painted on would force a separate copy of the pixels.
        QPainter painter(&pixmap);
        paint(painter, icon, QRectF(0, 0, size, size), color);
    }
    // Checked before inserting, so the table holds at most 512 entries. Pixmaps handed out earlier
    // stay usable, since each copy shares ownership of its pixels.
    if (drawn.size() >= kMaxDrawnIcons)
        drawn.clear();
    drawn.insert(key, pixmap);
    return pixmap;
}

// Gives QIcon one rendering for pixel ratio 1 and one for ratio 2, both of the same logical size,
// so it can choose the sharper match.
QIcon AppIcons::icon(AppIcon icon, const QColor &color, int size)
{
    QIcon result;
    result.addPixmap(pixmap(icon, size, color, 1.0));
    result.addPixmap(pixmap(icon, size, color, 2.0));
    return result;
}
