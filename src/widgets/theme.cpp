/*
 * Turns one seed colour and a set of fixed colours into the look of a Qt application. The colour
 * functions keep no state: each call builds its QColor afresh, either from a constant or from the
 * seed's hue through tone(). styleSheet() swaps the @names of a template for such colours, written
 * out by css(). applyTheme() sets the base style first, then hands the scheme over twice, as a
 * palette and as that stylesheet.
 */
#include "widgets/theme.h"

#include "widgets/wheel_guard.h"

#include <QApplication>
#include <QHash>
#include <QPalette>
#include <QRegularExpression>
#include <QStyleFactory>

namespace {

// A tone of the seed's hue: saturation and lightness in [0, 1].
QColor tone(qreal saturation, qreal lightness)
{
    // The seed (44, 110, 73) has a hue of about 146 degrees, given here as 0.41 of a full turn. A
    // grey seed has no hue and gives -1, and the tones then come out grey too.
    const qreal hue = QColor(Theme::kSeed).hslHueF();
    return QColor::fromHslF(hue, saturation, lightness);
}

// Writes a colour as a stylesheet value: #2c6e49 for the opaque seed, rgba(44, 110, 73, 20) for
// the same colour at alpha 20.
QString css(const QColor &color)
{
    // The #rrggbb form has no room for an alpha, so a translucent colour must take the other
    // branch or it would turn solid.
    if (color.alpha() == 255)
        return color.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

QColor withAlpha(QColor color, int alpha)
{
    // Alpha runs from 0 (clear) to 255 (solid). The parameter is a copy, so the caller's colour
    // stays as it was.
    color.setAlpha(alpha);
    return color;
}

} // namespace

QColor Theme::primary()
{
    // A QColor built from a QRgb ignores the alpha byte and is opaque; a translucent variant has
    // to go through withAlpha().
    return QColor(kSeed);
}
QColor Theme::onPrimary()
{
    return QColor(0xFFFFFFFF);
}
QColor Theme::primaryContainer()
{
    // Comes to about (205, 239, 220): the seed's green, made pale by the high lightness.
    return tone(0.52, 0.87);
}
QColor Theme::onPrimaryContainer()
{
    // Text on the container reads by lightness, 0.12 against 0.87, so the two values have to move
    // together.
    return tone(0.70, 0.12);
}
QColor Theme::secondaryContainer()
{
    return tone(0.24, 0.88);
}
QColor Theme::onSecondaryContainer()
{
    return tone(0.30, 0.14);
}
QColor Theme::background()
{
    // Fixed rather than derived: a new seed leaves the page colour as it is.
    return QColor(kPageBackground);
}
QColor Theme::surface()
{
    return QColor(0xFFFFFFFF);
}
QColor Theme::surfaceContainer()
{
    // One small step below the white surface; surfaceContainerHigh() goes further down, to 0.92.
    return tone(0.16, 0.955);
}
QColor Theme::surfaceContainerHigh()
{
    return tone(0.14, 0.92);
}
QColor Theme::onSurface()
{
    return tone(0.10, 0.11);
}
QColor Theme::onSurfaceVariant()
{
    return tone(0.07, 0.36);
}
QColor Theme::outline()
{
    return tone(0.06, 0.50);
}
QColor Theme::outlineVariant()
{
    // Far paler than outline() at 0.50: in the stylesheet a field wears this border at rest and
    // outline() under the pointer.
    return tone(0.10, 0.84);
}
QColor Theme::error()
{
    // The error colours are constants, so they stay red whatever the seed.
    return QColor(0xFFBA1A1A);
}
QColor Theme::onError()
{
    return QColor(0xFFFFFFFF);
}
QColor Theme::errorContainer()
{
    return QColor(0xFFFFDAD6);
}
QColor Theme::onErrorContainer()
{
    return QColor(0xFF410002);
}
QColor Theme::sidebar()
{
    // Dark ground with a light accent, 0.17 against 0.78: the reverse of the containers, which are
    // pale under dark ink.
    return tone(0.46, 0.17);
}
QColor Theme::sidebarAccent()
{
    return tone(0.42, 0.78);
}
QColor Theme::amber()
{
    return QColor(0xFFF4B740);
}
QColor Theme::onAmber()
{
    // The ink follows the seed's hue while the amber beneath it is fixed, so a new seed changes
    // only one of the pair.
    return tone(0.50, 0.14);
}
QColor Theme::successContainer()
{
    // From here on the colours are constants, mostly a pale ground with a dark ink of its own;
    // change a ground and its ink together to keep the text readable.
    return QColor(0xFFDDF4E4);
}
QColor Theme::onSuccessContainer()
{
    return QColor(0xFF14532D);
}
QColor Theme::alertContainer()
{
    return QColor(0xFFFCE4E4);
}
QColor Theme::onAlertContainer()
{
    return QColor(0xFF991B1B);
}
QColor Theme::cautionContainer()
{
    return QColor(0xFFFFF4D9);
}
QColor Theme::onCautionContainer()
{
    return QColor(0xFF92400E);
}
QColor Theme::faultContainer()
{
    return QColor(0xFFF3E8FF);
}
QColor Theme::onFaultContainer()
{
    return QColor(0xFF6B21A8);
}
QColor Theme::infoContainer()
{
    return QColor(0xFFDBEAFE);
}
QColor Theme::onInfoContainer()
{
    return QColor(0xFF1D4ED8);
}
QColor Theme::neutralContainer()
{
    return QColor(0xFFE5E7EB);
}
QColor Theme::onNeutralContainer()
{
    return QColor(0xFF374151);
}
QColor Theme::neutralSurface()
{
    return QColor(0xFFF6F8FB);
}
QColor Theme::factContainer()
{
    return QColor(0xFFF3ECDF);
}
QColor Theme::noteContainer()
{
    return QColor(0xFFFBF6EC);
}
QColor Theme::noteOutline()
{
    return QColor(0xFFE7DCC6);
}

QFont Theme::font(int pixelSize, QFont::Weight weight)
{
    // Qt substitutes another family when none of this name is available, so text still shows but
    // its widths may differ.
    QFont font(QString::fromLatin1(kFontFamily));
    // Must be above zero: Qt refuses other pixel sizes and leaves the font's size unchanged.
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    // Without hinting, glyph outlines are not snapped to the pixel grid, which keeps letter shapes
    // and spacing even across sizes and screen scales.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QString Theme::styleSheet()
{
    // Between rules of equal weight the later one wins, so order matters: focus follows hover, and
    // the invalid border follows both. The thicker borders take back a pixel of padding so that
    // the text does not shift: 1 + 9 becomes 2 + 8 vertically, 1 + 12 becomes 2 + 11 sideways, and
    // 1 + 30 becomes 2 + 29 beside the spin box arrows.
    const QString sheet = QStringLiteral(R"(
QToolTip {
    color: @onPrimary; background: @onSurface; border: none; border-radius: 8px; padding: 6px 10px;
}
QPushButton {
    background: @primary; color: @onPrimary; border: none; border-radius: 12px;
    padding: 10px 20px; font-weight: 700; min-height: 20px;
}
QPushButton:hover { background: @primaryHover; }
QPushButton:pressed { background: @primaryPressed; }
QPushButton:disabled { background: @disabledBg; color: @disabledFg; }
QPushButton[variant="tonal"] { background: @secondaryContainer; color: @onSecondaryContainer; }
QPushButton[variant="tonal"]:hover { background: @secondaryContainerHover; }
QPushButton[variant="outlined"] { background: transparent; color: @primary; border: 1px solid @outline; }
QPushButton[variant="outlined"]:hover { background: @primaryFaint; }
QPushButton[variant="text"] { background: transparent; color: @primary; padding: 10px 12px; }
QPushButton[variant="text"]:hover { background: @primaryFaint; }
QPushButton[variant="danger"] { background: @error; color: @onError; }
QPushButton[variant="danger"]:hover { background: @errorHover; }
QToolButton { background: transparent; border: none; border-radius: 20px; padding: 8px; }
QToolButton:hover { background: @onSurfaceFaint; }
QToolButton:pressed { background: @onSurfacePressed; }
QToolButton::menu-indicator { image: none; width: 0; }
QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QDateEdit, QComboBox {
    background: @surface; color: @onSurface; border: 1px solid @outlineVariant; border-radius: 12px;
    padding: 9px 12px; selection-background-color: @primaryContainer; selection-color: @onPrimaryContainer;
}
QLineEdit:hover, QPlainTextEdit:hover, QTextEdit:hover, QSpinBox:hover, QDoubleSpinBox:hover,
QDateEdit:hover, QComboBox:hover { border-color: @outline; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus,
QDateEdit:focus, QComboBox:focus { border: 2px solid @primary; padding: 8px 11px; }
QLineEdit:disabled, QComboBox:disabled { color: @disabledFg; background: @surfaceContainer; }
QLineEdit[invalid="true"] { border: 2px solid @error; padding: 8px 11px; }
QAbstractSpinBox { padding-right: 30px; }
QAbstractSpinBox:focus { padding-right: 29px; }
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button {
    subcontrol-origin: border; width: 24px; border: none; background: transparent;
}
QAbstractSpinBox::up-button { subcontrol-position: top right; margin: 4px 4px 0 0; border-top-right-radius: 8px; }
QAbstractSpinBox::down-button {
    subcontrol-position: bottom right; margin: 0 4px 4px 0; border-bottom-right-radius: 8px;
}
QAbstractSpinBox::up-button:hover, QAbstractSpinBox::down-button:hover { background: @onSurfaceFaint; }
QAbstractSpinBox::up-button:pressed, QAbstractSpinBox::down-button:pressed { background: @onSurfacePressed; }
QAbstractSpinBox::up-arrow, QAbstractSpinBox::down-arrow { width: 10px; height: 6px; }
QAbstractSpinBox::up-arrow { image: url(:/widgets/images/arrow-up.png); }
QAbstractSpinBox::down-arrow { image: url(:/widgets/images/arrow-down.png); }
QAbstractSpinBox::up-arrow:disabled, QAbstractSpinBox::up-arrow:off { image: url(:/widgets/images/arrow-up-disabled.png); }
QAbstractSpinBox::down-arrow:disabled, QAbstractSpinBox::down-arrow:off {
    image: url(:/widgets/images/arrow-down-disabled.png);
}
QComboBox::drop-down { border: none; width: 28px; }
QComboBox QAbstractItemView {
    background: @surface; border: 1px solid @outlineVariant; border-radius: 12px; padding: 6px;
    selection-background-color: @secondaryContainer; selection-color: @onSecondaryContainer; outline: none;
}
QCheckBox { spacing: 10px; }
QTableView, QTreeView, QListView {
    background: @surface; alternate-background-color: @surfaceContainer; border: 1px solid @outlineVariant;
    border-radius: 16px; gridline-color: @outlineVariant; selection-background-color: @secondaryContainer;
    selection-color: @onSecondaryContainer; outline: none;
}
QHeaderView::section {
    background: @surfaceContainer; color: @onSurfaceVariant; border: none;
    border-bottom: 1px solid @outlineVariant; padding: 10px 12px; font-weight: 700;
}
QScrollArea { background: transparent; border: none; }
QScrollBar:vertical { background: transparent; width: 12px; margin: 4px 2px; }
QScrollBar:horizontal { background: transparent; height: 12px; margin: 2px 4px; }
QScrollBar::handle:vertical { background: @scrollHandle; border-radius: 4px; min-height: 36px; margin: 0 2px; }
QScrollBar::handle:horizontal { background: @scrollHandle; border-radius: 4px; min-width: 36px; margin: 2px 0; }
QScrollBar::handle:hover { background: @scrollHandleHover; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QMenu { background: @surface; border: 1px solid @outlineVariant; border-radius: 12px; padding: 6px; }
QMenu::item { padding: 8px 18px; border-radius: 8px; }
QMenu::item:selected { background: @secondaryContainer; color: @onSecondaryContainer; }
QDialog { background: @background; }
QTabWidget::pane { border: none; }
QTabBar::tab { background: transparent; color: @onSurfaceVariant; padding: 10px 18px; font-weight: 600;
    border-bottom: 3px solid transparent; }
QTabBar::tab:selected { color: @primary; border-bottom-color: @primary; }
)");
    // The keys are the template's names without the @, and a name new to the template needs an
    // entry here. States are derived from their base colour: lighter(112) lifts the seed's
    // brightest channel from 110 to about 123 for hover, and darker(112) lowers it to about 98 for
    // pressed. The faint variants are low alphas, so they tint whatever lies beneath.
    const QHash<QString, QColor> roles = {
        {QStringLiteral("primary"), primary()},
        {QStringLiteral("primaryHover"), primary().lighter(112)},
        {QStringLiteral("primaryPressed"), primary().darker(112)},
        {QStringLiteral("primaryFaint"), withAlpha(primary(), 20)},
        {QStringLiteral("onPrimary"), onPrimary()},
        {QStringLiteral("primaryContainer"), primaryContainer()},
        {QStringLiteral("onPrimaryContainer"), onPrimaryContainer()},
        {QStringLiteral("secondaryContainer"), secondaryContainer()},
        {QStringLiteral("secondaryContainerHover"), secondaryContainer().darker(105)},
        {QStringLiteral("onSecondaryContainer"), onSecondaryContainer()},
        {QStringLiteral("background"), background()},
        {QStringLiteral("surface"), surface()},
        {QStringLiteral("surfaceContainer"), surfaceContainer()},
        {QStringLiteral("onSurface"), onSurface()},
        {QStringLiteral("onSurfaceVariant"), onSurfaceVariant()},
        {QStringLiteral("onSurfaceFaint"), withAlpha(onSurface(), 18)},
        {QStringLiteral("onSurfacePressed"), withAlpha(onSurface(), 34)},
        {QStringLiteral("outline"), outline()},
        {QStringLiteral("outlineVariant"), outlineVariant()},
        {QStringLiteral("error"), error()},
        {QStringLiteral("errorHover"), error().lighter(115)},
        {QStringLiteral("onError"), onError()},
        {QStringLiteral("disabledBg"), withAlpha(onSurface(), 30)},
        {QStringLiteral("disabledFg"), withAlpha(onSurface(), 97)},
        {QStringLiteral("scrollHandle"), withAlpha(onSurface(), 50)},
        {QStringLiteral("scrollHandleHover"), withAlpha(onSurface(), 90)},
    };
    // Takes the longest run of word characters, so @primaryContainer is looked up whole and not as
    // @primary with a tail. Static, so the pattern is compiled once.
    static const QRegularExpression placeholder(QStringLiteral("@(\\w+)"));
    QString resolved;
    // Only an allocation hint: some values are longer than their names, as @primaryFaint (13
    // characters) becomes rgba(44, 110, 73, 20) (21).
    resolved.reserve(sheet.size() + 1024);
    // End of the part of the template already copied.
    qsizetype last = 0;
    // A single pass from left to right over the untouched template: substituted text is not
    // scanned again, and match positions stay valid as the result grows.
    for (auto it = placeholder.globalMatch(sheet); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Copies the text between two names. In "color: @primary;" the match spans 7 to 15, so
        // "color: " is copied, then #2c6e49, and the next copy starts at the semicolon.
        resolved += QStringView(sheet).mid(last, match.capturedStart() - last);
        const auto role = roles.constFind(match.captured(1));
        Q_ASSERT(role != roles.constEnd());
        // Where assertions are compiled out, an unknown name stays in the sheet as written, and
        // the end iterator is not dereferenced.
        resolved += role != roles.constEnd() ? css(*role) : match.captured(0);
        last = match.capturedEnd();
    }
    // The text after the last name, or the whole template if it holds none.
    resolved += QStringView(sheet).mid(last);
    return resolved;
}

void applyTheme(QApplication &application)
{
    // The style comes first because changing it can reset the application's palette. The
    // application takes ownership of the style object.
    application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));

    // Starts from the current palette, so roles not set below keep their values.
    QPalette palette = application.palette();
    // Without a colour group, setColor() fills the active, inactive and disabled groups alike.
    palette.setColor(QPalette::Window, Theme::background());
    palette.setColor(QPalette::WindowText, Theme::onSurface());
    palette.setColor(QPalette::Base, Theme::surface());
    palette.setColor(QPalette::AlternateBase, Theme::surfaceContainer());
    palette.setColor(QPalette::Text, Theme::onSurface());
    palette.setColor(QPalette::PlaceholderText, Theme::onSurfaceVariant());
    palette.setColor(QPalette::Button, Theme::surface());
    palette.setColor(QPalette::ButtonText, Theme::onSurface());
    palette.setColor(QPalette::Highlight, Theme::primary());
    palette.setColor(QPalette::HighlightedText, Theme::onPrimary());
    // Tool tips are inverted, light text on the dark ink colour, in step with the stylesheet's
    // QToolTip rule.
    palette.setColor(QPalette::ToolTipBase, Theme::onSurface());
    palette.setColor(QPalette::ToolTipText, Theme::onPrimary());
    palette.setColor(QPalette::Link, Theme::primary());
    palette.setColor(QPalette::Mid, Theme::outlineVariant());
    // These must follow the general calls above, which would otherwise overwrite the disabled
    // group. Alpha 97 of 255 is about 38%, the same as the stylesheet's disabledFg.
    palette.setColor(QPalette::Disabled, QPalette::Text, withAlpha(Theme::onSurface(), 97));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, withAlpha(Theme::onSurface(), 97));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, withAlpha(Theme::onSurface(), 97));
    application.setPalette(palette);

    // The default for widgets that set no font of their own; stylesheet rules that give only a
    // weight build on it.
    application.setFont(Theme::font(Theme::kFontBody));
    application.setStyleSheet(Theme::styleSheet());
    WheelGuard::install(application);
}
