/*
 * Builds one shared set of colours, header styling and control heights for the user interface. The
 * constructor measures the main window's font once and derives the heights from it, so create()
 * belongs after that window has its font. Without a window the application font is used.
 */
#include "framework/StyleSet.h"

#include "framework/MainWindowHooks.h"

#include <QApplication>
#include <QSysInfo>
#include <QWidget>

namespace {
StyleSet *g_styleSet = nullptr;

QFont mainWindowFont()
{
    if (QWidget *w = MainWindowHooks::window())
        return w->font();
    return QApplication::font();
}

QColor named(const char *name)
{
    QColor c;
    c.setNamedColor(QLatin1String(name));
    return c;
}
} // namespace

void StyleSet::create()
{
    if (!g_styleSet)
        g_styleSet = new StyleSet;
}

StyleSet *StyleSet::instance()
{
    return g_styleSet;
}

bool StyleSet::runsOnWindows10()
{
    // Both tests are needed, since other systems also have versions that begin with 10.
    return QSysInfo::productType() == QLatin1String("windows") &&
           QSysInfo::productVersion().startsWith(QLatin1String("10"));
}

StyleSet::StyleSet() : m_metrics(mainWindowFont())
{
    colorReadOnlyText = named("#edf1eb");
    colorReadOnly = named("#f7f7e6");
    colorHighlight = named("#ecfee2");
    colorBackground4 = named("#E0F4FC");
    colorBackground5 = QColor(245, 250, 187, 255).lighter(125);
    colorAttention = QColor(255, 163, 26, 255);
    graphColors = {named("#d63222"),          named("#105fff"),          QColor(Qt::darkGreen),
                   QColor(52, 235, 207, 255), QColor(209, 242, 90, 255), named("#54bd35"),
                   named("#f15b29"),          named("#03fc56"),          named("#a103fc"),
                   QColor(Qt::black)};
    setWindows10(runsOnWindows10());
    const int h = qMax(m_metrics.height(), 5);
    // Multiplying before the integer division keeps the fraction's effect: h = 17 gives 425 / 10 =
    // 42 here and 306 / 10 = 30 below.
    controlHeight = h * 25 / 10;
    compactHeight = h * 18 / 10;
    headerHeight = 30;
}

void StyleSet::setWindows10(bool on)
{
    windows10 = on;
    // In the style sheet %2 is the border colour; the top and left borders have zero width, so
    // lines appear at the right and bottom.
    if (on)
        headerStyleSheet =
            QStringLiteral("QHeaderView::section {border-top: 0px solid %2;border-left: 0px solid "
                           "%2;border-right: 1px solid %2;border-bottom: 1px solid "
                           "%2;background-color:%1;padding:2px;}")
                .arg(QStringLiteral("white"), QStringLiteral("#D8D8D8"));
    else
        headerStyleSheet.clear();
}
