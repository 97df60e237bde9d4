#pragma once

#include <QRect>
#include <QString>

class QPainter;
class QWidget;

// A header section with a left-aligned caption over rect, then, with clipping
// off, a one-pixel box frame around it.
void paintHeaderBar(QPainter *painter, QWidget *widget, const QRect &rect, const QString &caption);
// A one-pixel box frame (the style's frame primitive).
void paintBoxFrame(QPainter *painter, QWidget *widget, const QRect &rect);
