/*
 * Holds the shared style tables and the helpers that colour widgets through their palettes. Each
 * table starts with default values, so it has to be filled before widgets read it: font slot 0
 * before UiMetrics::init(), which measures it, and the application palette before
 * UiPalette::fill(). SelectorDateTime copies some colours when it is built, and those do not
 * follow a later fill.
 */
#include "hart/ui/kit/UiStyle.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPalette>
#include <QWidget>

namespace NavuHart {

QFont *UiFonts::instance()
{
    static QFont fonts[Count];
    return fonts;
}

void UiFonts::loadFonts(const QString &folder)
{
    // The names come without a path, so the folder has to end in a separator: "fonts" and "a.ttf"
    // would make "fontsa.ttf". A missing folder gives an empty list and ends in the second
    // warning.
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Unsorted);
    for (const QString &name : files) {
        if (QFontDatabase::addApplicationFont(folder + name) == -1)
            qWarning("Fail to load font %s", qUtf8Printable(name));
    }
    if (files.isEmpty())
        qWarning("Fonts not found at %s", qUtf8Printable(folder));
}

UiMetrics *UiMetrics::instance()
{
    static UiMetrics metrics;
    return &metrics;
}

void UiMetrics::init()
{
    UiMetrics *m = instance();
    const int f = QFontMetrics(UiFonts::instance()[0]).height();
    // The heights and the panel width are set before the sizes computed from them. With a line
    // height of 16 the tab bar is 26, a row 37 and the content 800 by 454.
    m->statusBarHeight = 0;
    m->sidePanelWidth = 0;
    m->tabBarHeight = f + 10;
    m->listPanelWidth = 266;
    m->rowHeight = 2 * f + 5;
    m->titleBarHeight = 2 * f + 5;
    m->lineHeight = f;
    m->hexagonMargin = 8;
    m->hexagonSize = 110;
    m->screenSize = QSize(800, 480);
    m->contentSize = QSize(800 - m->sidePanelWidth, 480 - m->statusBarHeight - m->tabBarHeight);
    m->statusBarSize = QSize(800, m->statusBarHeight);
    m->statusBarPos = QPoint(0, 480 - m->statusBarHeight);
    m->contentPos = QPoint(0, m->tabBarHeight);
}

UiIcons *UiIcons::instance()
{
    static UiIcons icons;
    return &icons;
}

UiPalette *UiPalette::instance()
{
    static UiPalette palette;
    return &palette;
}

void UiPalette::fill()
{
    UiPalette *p = instance();
    const QPalette app = QGuiApplication::palette();
    p->background = Qt::white;
    p->button = app.color(QPalette::Button);
    p->buttonText = app.color(QPalette::ButtonText);
    p->titleText = app.color(QPalette::Text);
    p->text = app.color(QPalette::Text);
    p->descriptionText = app.color(QPalette::Text);
    p->titleBackground = app.color(QPalette::Window);
    p->statusBackground = app.color(QPalette::Window);
    p->buttonActive = app.color(QPalette::Active, QPalette::Button);
    p->buttonDisabled = app.color(QPalette::Disabled, QPalette::Button);
    p->buttonChecked = app.color(QPalette::Active, QPalette::Button);
    p->editorBackground = app.color(QPalette::Window);
    p->accent = QColor(255, 153, 0);
    p->lockerShade = QColor(0, 0, 0, 70);
    p->editorShade = QColor(0, 0, 0, 30);
    p->alert = QColor(235, 21, 71);
    p->menuButton = app.color(QPalette::Button);
    // The coloured modes paint title bars with this colour; an invalid one would
    // paint them black.
    p->pageColour = app.color(QPalette::Highlight);
    // The pens are built from buttonText, so they have to come after it.
    p->framePen = QPen(p->buttonText);
    p->focusPen = QPen(p->buttonText);
    p->linePen = QPen(p->buttonText);
}

void UiPalette::setMode(int mode)
{
    // Only stores the number; nothing is repainted here.
    instance()->colourMode = mode;
}

bool UiPalette::isColoured()
{
    const int mode = instance()->colourMode;
    return mode == 4 || mode == 5;
}

PaletteHelper *PaletteHelper::instance()
{
    static PaletteHelper helper;
    return &helper;
}

void PaletteHelper::setBackground(QWidget *widget, const QColor &colour)
{
    setBackgroundBrush(widget, QBrush(colour));
}

void PaletteHelper::setBackgroundBrush(QWidget *widget, const QBrush &brush)
{
    // Changing a copy of the widget's own palette keeps its other roles.
    QPalette pal = widget->palette();
    pal.setBrush(QPalette::All, QPalette::Window, brush);
    // Without auto-fill a plain child widget does not paint its Window brush.
    widget->setAutoFillBackground(true);
    widget->setPalette(pal);
}

void PaletteHelper::setTextColor(QWidget *widget, const QColor &colour)
{
    QPalette pal = widget->palette();
    pal.setColor(QPalette::All, QPalette::WindowText, colour);
    widget->setPalette(pal);
}

void PaletteHelper::setColors(QWidget *widget, const QColor &background, const QColor &text)
{
    // Both roles go into one palette, so the widget gets a single palette change.
    QPalette pal = widget->palette();
    pal.setColor(QPalette::All, QPalette::Window, background);
    pal.setColor(QPalette::All, QPalette::WindowText, text);
    widget->setAutoFillBackground(true);
    widget->setPalette(pal);
}

// percent is the share of a: 100 gives a, 0 gives b, and 255 with 0 at 30 gives 7650 / 100 = 76,
// rounded down. Alpha of both is dropped. Keep percent within 0 to 100, as a channel outside 0 to
// 255 makes the QColor invalid.
QColor PaletteHelper::blend(const QColor &a, const QColor &b, int percent)
{
    auto mix = [percent](int x, int y) { return (x * percent + y * (100 - percent)) / 100; };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()), 255);
}

} // namespace NavuHart
