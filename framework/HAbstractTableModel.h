#pragma once

#include <QAbstractTableModel>
#include <QSize>

// Item data roles shared by the models and the table delegates.
enum HItemRole {
    ParameterRole = Qt::UserRole,      // the cell's HParameter* (as void*)
    ButtonKeyRole = Qt::UserRole + 1,  // qint8 button key; negative: no button
    ButtonTextRole = Qt::UserRole + 2, // button caption
    ColorMarkRole = Qt::UserRole + 3,  // channel number of the colour mark
    InfoTextRole = Qt::UserRole + 4,   // text of the information pop-up
    EditedRole = Qt::UserRole + 5,     // set by an editor: the user gave the cell's parameter a value
};

// Base of the pages' table models, with a cell size fitted to a sample text.
class HAbstractTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit HAbstractTableModel(QObject *parent = nullptr);

    // Invalid for every index and role.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The header font for Qt::FontRole; invalid otherwise.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // width = max(minWidth, width of sample + 3 blanks + 10),
    // height = max(minHeight, line height + 15), in the main window's font
    // (the application font while no main window is registered).
    void setCellSize(const QString &sample, int minWidth, int minHeight);
    QSize cellSize() const { return QSize(m_cellWidth, m_cellHeight); }

private:
    int m_cellWidth = 300;
    int m_cellHeight = 50;
};
