#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QPen>
#include <QPoint>
#include <QSize>
#include <QString>

class QWidget;

// The style tables every widget of the configurator reads: fonts, sizes, icons and
// colours. Each is built on first access and lives until the program ends.
namespace NavuHart {

class UiFonts {
public:
    enum { Count = 7 };
    // The first of the seven font slots; callers index from it.
    static QFont *instance();
    static void init() {}
    // Registers every font file of a folder (the name is appended to the folder as is).
    static void loadFonts(const QString &folder);
};

struct UiMetrics {
    QSize screenSize;
    QSize contentSize;
    QSize statusBarSize;
    QPoint statusBarPos;
    QPoint contentPos;
    int statusBarHeight = 0;
    int sidePanelWidth = 0;
    int tabBarHeight = 0;
    int listPanelWidth = 266;
    int rowHeight = 0;
    int titleBarHeight = 0;
    int lineHeight = 0;
    int hexagonMargin = 8;
    int hexagonSize = 110;

    static UiMetrics *instance();
    // Fills the record from the line height of font slot 0.
    static void init();
};

class UiIcons {
public:
    enum { Count = 27 };
    static UiIcons *instance();
    static void init() {}
    QIcon icons[Count];
};

class UiPalette {
public:
    static UiPalette *instance();
    // Takes the colours from the application palette.
    static void fill();
    static void setMode(int mode);
    static bool isColoured();

    QColor background;
    QColor button;
    QColor buttonText;
    QColor titleText;
    QColor text;
    QColor descriptionText;
    QColor titleBackground;
    QColor statusBackground;
    QColor buttonActive;
    QColor buttonDisabled;
    QColor buttonChecked;
    QColor editorBackground;
    QColor accent;
    QColor lockerShade;
    QColor editorShade;
    QColor alert;
    QColor menuButton;
    // Colour of page title bars in the coloured modes.
    QColor pageColour;
    QPen framePen;
    QPen focusPen;
    QPen linePen;
    QString scrollBarStyle;
    QString scrollAreaBarStyle;
    QString listStyle;
    QString scrollAreaStyle;
    int colourMode = 1;
};

class PaletteHelper {
public:
    static PaletteHelper *instance();
    void setBackground(QWidget *widget, const QColor &colour);
    void setBackgroundBrush(QWidget *widget, const QBrush &brush);
    void setTextColor(QWidget *widget, const QColor &colour);
    void setColors(QWidget *widget, const QColor &background, const QColor &text);
    QColor blend(const QColor &a, const QColor &b, int percent);
};

} // namespace NavuHart
