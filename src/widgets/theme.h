#pragma once

#include <QColor>
#include <QFont>
#include <QMargins>

class QApplication;

// The application's light colour scheme, derived from one seed colour, and its type and spacing
// scales. Every widget takes its colours, font sizes, gaps and radii from here so that the whole
// window speaks one visual language.
class Theme {
public:
    static constexpr QRgb kSeed = 0xFF2C6E49;
    static constexpr QRgb kPageBackground = 0xFFF4F1EA;
    static constexpr int kAnimationMs = 200;
    static constexpr const char *kFontFamily = "Manrope";

    // Type scale: font pixel sizes, largest first.
    static constexpr int kFontDisplay = 30; // the title of a page without a header card
    static constexpr int kFontHeadline = 26; // a header card's title, a big figure
    static constexpr int kFontTitleLarge = 22; // a dialog's or a large card's title
    static constexpr int kFontTitle = 20; // a card's title
    static constexpr int kFontTitleSmall = 18; // the name on a list card
    static constexpr int kFontSubtitle = 16; // a value to read first, a small heading
    static constexpr int kFontBodyLarge = 15; // a lead paragraph, a line to stress
    static constexpr int kFontBody = 14; // running text
    static constexpr int kFontLabel = 13; // field labels, secondary lines
    static constexpr int kFontCaption = 12; // notes and fine print

    // Spacing scale: gaps between items and the padding inside blocks, in logical pixels.
    static constexpr int kSpace2xs = 2;
    static constexpr int kSpaceXs = 4;
    static constexpr int kSpaceSm = 6;
    static constexpr int kSpaceMd = 8;
    static constexpr int kSpaceLg = 10;
    static constexpr int kSpaceXl = 12;
    static constexpr int kSpace2xl = 14;
    static constexpr int kSpace3xl = 16;
    static constexpr int kSpace4xl = 18;
    static constexpr int kSpace5xl = 20;
    static constexpr int kSpace6xl = 24;
    static constexpr int kSpace7xl = 28;
    static constexpr int kSpace8xl = 32;

    // The padding of the blocks that recur.
    static constexpr QMargins kCardPadding {28, 24, 28, 26}; // a titled card of a page
    static constexpr QMargins kPanelPadding {24, 22, 24, 24}; // a smaller titled panel
    static constexpr QMargins kDialogPadding {24, 22, 24, 20}; // the body of a dialog
    static constexpr QMargins kNotePadding {16, 14, 16, 14}; // a tinted box inside a card
    static constexpr QMargins kEmptyCardPadding {24, 32, 24, 32}; // the card of an empty list

    // Icon sizes.
    static constexpr int kIconSm = 18;
    static constexpr int kIconMd = 20;
    static constexpr int kIconLg = 24;
    static constexpr int kIconXl = 26;

    // The navigation sidebar: its rows and header are sized so that twelve sections show whole in a
    // window 700 logical pixels high (a laptop screen of 768 less its panels and title bar).
    static constexpr int kSidebarRowHeight = 44;
    static constexpr int kSidebarRowSpacing = 2;
    static constexpr int kSidebarListPadding = 6;
    static constexpr QMargins kSidebarMargins {0, 22, 0, 12}; // above the name, below the last row
    static constexpr int kSidebarNameSize = 28; // "servora"
    static constexpr int kSidebarHeaderGap = 16; // between the tagline and the first row

    // Corner radii.
    static constexpr int kRadiusSm = 8;
    static constexpr int kRadiusMd = 12;
    static constexpr int kRadiusLg = 16;
    static constexpr int kCardRadius = 20;

    // Scheme roles.
    static QColor primary();
    static QColor onPrimary();
    static QColor primaryContainer();
    static QColor onPrimaryContainer();
    static QColor secondaryContainer();
    static QColor onSecondaryContainer();
    static QColor background();
    static QColor surface();
    static QColor surfaceContainer();
    static QColor surfaceContainerHigh();
    static QColor onSurface();
    static QColor onSurfaceVariant(); // the muted text colour
    static QColor outline();
    static QColor outlineVariant();
    static QColor error();
    static QColor onError();
    static QColor errorContainer();
    static QColor onErrorContainer();

    // The navigation sidebar and its highlight.
    static QColor sidebar();
    static QColor sidebarAccent(); // pale green of the tagline
    static QColor amber();
    static QColor onAmber();

    // Manrope at a pixel size (logical pixels) and weight.
    static QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);

    // The application stylesheet (buttons, fields, lists, scroll bars, tool tips...).
    static QString styleSheet();
};

// Sets the style, palette, Manrope font and stylesheet of the whole application, and keeps the wheel
// from changing the controls it only passes over (WheelGuard). Called once at start.
void applyTheme(QApplication &application);
