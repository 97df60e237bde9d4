/*
 * Gives table models neutral defaults and one cell size, measured from a sample text and held
 * until the next measurement.
 */
#include "framework/HAbstractTableModel.h"

#include "framework/FontHandler.h"
#include "framework/MainWindowHooks.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QWidget>

HAbstractTableModel::HAbstractTableModel(QObject *parent) : QAbstractTableModel(parent) {}

QVariant HAbstractTableModel::data(const QModelIndex &, int) const
{
    return QVariant();
}

QVariant HAbstractTableModel::headerData(int, Qt::Orientation, int role) const
{
    if (role == Qt::FontRole)
        return FontHandler::instance().headerFont;
    return QVariant();
}

void HAbstractTableModel::setCellSize(const QString &sample, int minWidth, int minHeight)
{
    QWidget *window = MainWindowHooks::window();
    const QFontMetrics metrics(window ? window->font() : QGuiApplication::font());
    const QString text = sample + QStringLiteral("   ");
    const int width = metrics.horizontalAdvance(text) + 10;
    const int height = metrics.height() + 15;
    // The minimum wins over a small sample: a text measuring 60 gives 70, so with minWidth 100 the
    // width is 100. Only the stored numbers change here; no signal tells a view to read them
    // again.
    m_cellWidth = qMax(width, minWidth);
    m_cellHeight = qMax(height, minHeight);
}
