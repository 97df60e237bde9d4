#pragma once

#include <QColor>
#include <QFontMetrics>
#include <QString>
#include <QVector>

// Colours, log-line formats, the table-header style sheet and the control
// heights derived from the main window's font. Created once by the main
// window and then only read (the header height is updated by Tab::addTable).
class StyleSet {
public:
    // Creates the set once (later calls do nothing).
    static void create();
    // The set; null before create().
    static StyleSet *instance();

    // The stored metrics of the main window's font at creation.
    QFontMetrics *fontMetrics() { return &m_metrics; }

    // Switches the Windows 10 header styling on or off (the platform check at
    // creation sets it; tests may set it on other systems).
    void setWindows10(bool on);
    // True when the program runs on Windows 10.
    static bool runsOnWindows10();

    QString formatReceived = QStringLiteral("<font color=\"red\">%1</font>");
    QString formatSent = QStringLiteral("<font color=\"blue\">%1</font>");
    QString formatInfo = QStringLiteral("<font color=#4c565e>%1</font>");
    QColor colorReadOnlyText;    // background 1: read-only text rows
    QColor colorReadOnly;        // background 2: other read-only rows
    QColor colorHighlight;       // background 3: highlighted rows
    QColor colorBackground4;     // graduation display and meter tables
    QColor colorBackground5;     // calibration protocol points
    QColor colorAttention;       // under a highlighted HButton
    QVector<QColor> graphColors; // the nine pens, then black
    QString headerStyleSheet;    // empty unless windows10
    int controlHeight = 0;
    int compactHeight = 0;
    int headerHeight = 30;
    bool windows10 = false;

private:
    StyleSet();
    QFontMetrics m_metrics;
};
