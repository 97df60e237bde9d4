/*
 * Scales the start-up font by the stored factor and gives it to the application and the main
 * window.
 */
#include "framework/FontHandler.h"

#include "framework/MainWindowHooks.h"
#include "framework/Settings.h"

#include <QApplication>
#include <QWidget>

#include <cmath>

FontHandler &FontHandler::instance()
{
    static FontHandler handler;
    return handler;
}

void FontHandler::applySettings()
{
    // Run once: a second call would take the scaled font as the start, 10 pt at 1.2 becoming 12,
    // then 14.4.
    startFont = QApplication::font();
    scaledFont = startFont;
    const Settings *settings = Settings::instance();
    const double factor = settings ? settings->fontScale() : 1.0;
    if (factor != 1.0) // also NaN
        setScale(factor);
    headerFont = scaledFont;
    if (settings && settings->txtHeadMode == 1)
        headerFont.setWeight(63);
}

void FontHandler::setScale(double factor)
{
    if (std::isnan(factor))
        factor = 1.0;
    double size = startFont.pointSizeF() * factor;
    if (!(size > 0.1))
        size = 0.1;
    scaledFont.setPointSizeF(size);
    // Size only, so the header's weight survives.
    headerFont.setPointSizeF(size);
    QApplication::setFont(scaledFont);
    if (QWidget *window = MainWindowHooks::window())
        window->setFont(scaledFont);
}
