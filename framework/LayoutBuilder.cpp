/*
 * Holds the current layout target in one shared builder, which instance() returns as null until
 * create() has run.
 */
#include "framework/LayoutBuilder.h"

#include <QGridLayout>

namespace {
LayoutBuilder *g_builder = nullptr;
}

void LayoutBuilder::create()
{
    if (!g_builder)
        g_builder = new LayoutBuilder;
}

LayoutBuilder *LayoutBuilder::instance()
{
    return g_builder;
}

void LayoutBuilder::setTarget(QWidget *parentWidget, QLayout *targetLayout)
{
    parent = parentWidget;
    layout = targetLayout;
    // Null for any layout other than a grid.
    grid = qobject_cast<QGridLayout *>(targetLayout);
    receiver = nullptr;
    slot.clear();
}
