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

    // Spacing scale, in logical pixels: multiples of a 4-pixel unit, and only the steps the layouts
    // mean. Every gap and padding is one of them (the sidebar's metrics below are fitted to the window).
    static constexpr int kSpaceHalf = 2; // between the lines of one name (a title and its date)
    static constexpr int kSpace1 = 4; // between a caption and the line it explains
    static constexpr int kSpace2 = 8; // inside a group: a label and its field, buttons side by side
    static constexpr int kSpace3 = 12; // between the rows of a card, the items of a list
    static constexpr int kSpace4 = 16; // between the blocks of a card, the cards of a list
    static constexpr int kSpace6 = 24; // the padding of a card or a dialog, between the blocks of a page
    static constexpr int kSpace8 = 32; // the padding of a page

    // The padding of the blocks that recur.
    static constexpr QMargins kCardPadding {kSpace6, kSpace6, kSpace6, kSpace6}; // a titled card of a page
    static constexpr QMargins kPanelPadding {kSpace6, kSpace6, kSpace6, kSpace6}; // a smaller titled panel
    static constexpr QMargins kDialogPadding {kSpace6, kSpace6, kSpace6, kSpace6}; // the body of a dialog
    static constexpr QMargins kNotePadding {kSpace4, kSpace4, kSpace4, kSpace4}; // a tinted box inside a card
    static constexpr QMargins kEmptyCardPadding {kSpace6, kSpace8, kSpace6, kSpace8}; // the card of an empty list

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

    // Tinted boxes and badges, each with its ink: what succeeded, what is refused or wrong, what waits
    // or needs care, a technical fault, a plain figure, and what has no state.
    static QColor successContainer();
    static QColor onSuccessContainer();
    static QColor alertContainer();
    static QColor onAlertContainer(); // also the edge of a payment flagged at the cashier
    static QColor cautionContainer();
    static QColor onCautionContainer();
    static QColor faultContainer();
    static QColor onFaultContainer();
    static QColor infoContainer();
    static QColor onInfoContainer();
    static QColor neutralContainer(); // also the line around a small figure
    static QColor onNeutralContainer();
    static QColor neutralSurface(); // the cool grey of a small labelled value
    static QColor factContainer(); // the beige chip of a plain fact (a price, a stock)
    // The beige box of a reminder or a summary inside a card, and its border.
    static QColor noteContainer();
    static QColor noteOutline();

    // Manrope at a pixel size (logical pixels) and weight.
    static QFont font(int pixelSize, QFont::Weight weight = QFont::Normal);

    // The application stylesheet (buttons, fields, lists, scroll bars, tool tips...).
    static QString styleSheet();
};

// Sets the style, palette, Manrope font and stylesheet of the whole application, and keeps the wheel
// from changing the controls it only passes over (WheelGuard). Called once at start.
void applyTheme(QApplication &application);
