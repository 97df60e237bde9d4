#pragma once

#include <QFont>

// The application fonts that follow the font settings: the font the program
// started with, that font scaled by the font-scale factor (the application
// font), and the header font (the scaled font, semi-bold when chosen).
class FontHandler {
public:
    static FontHandler &instance();

    // Once "conf.ini" was loaded: takes the application font as the start font
    // and applies the stored scale and header mode.
    void applySettings();
    // Scales the start font (a NaN factor counts as 1; never below 0.1 points)
    // and makes it the application and main window font.
    void setScale(double factor);

    QFont startFont;
    QFont scaledFont;
    QFont headerFont;

private:
    FontHandler() = default;
};
