#pragma once

#include <QByteArray>

class QGridLayout;
class QLayout;
class QObject;
class QWidget;

// The current target of the page factories of Tab: the widget that receives
// new controls, its layout, and the object and slot new controls connect to.
// One per process, created before the first page and never destroyed.
class LayoutBuilder {
public:
    static void create();
    static LayoutBuilder *instance();

    // parent and layout (grid when it is a QGridLayout); receiver and slot cleared.
    void setTarget(QWidget *parent, QLayout *layout);

    QWidget *parent = nullptr;
    QLayout *layout = nullptr;
    QGridLayout *grid = nullptr;
    QObject *receiver = nullptr;
    // Slot signature in Qt's encoded form ("1onButtonPressed()").
    QByteArray slot;

private:
    LayoutBuilder() = default;
};
