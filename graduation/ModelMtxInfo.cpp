/*
 * Presents the meter's identification as name and value rows, each value computed by a stored
 * function when the view asks for it. The constructor builds all the rows, refresh chooses how
 * many are visible, and stateChanged makes the view ask again for the first one.
 */
#include "graduation/ModelMtxInfo.h"

#include "framework/GlobalTexts.h"
#include "graduation/DeviceMtx32.h"

#include <QDate>

ModelMtxInfo::ModelMtxInfo(DeviceMtx32 *device, QObject *parent)
    : HParameterTableModel(parent), device(device)
{
    // The readers capture this block and the device by pointer, so both must outlive the model.
    // Register 1024 is index 0 of the block, hence reg(1025) reads data(1).
    const RegisterBlock *block = device->infoBlock();
    auto reg = [block](int address) { return block->data(address - 1024); };
    auto add = [this](const QString &name, std::function<QVariant()> value) {
        infoRows.append(new MtxInfoRow{name, std::move(value)});
    };
    add(tr("Состояние"), [device] {
        GlobalTexts *t = GlobalTexts::instance();
        if (device->connected() && device->isIdentified())
            return QVariant(t ? t->strAttached : tr("Подключен"));
        return QVariant(t ? t->strDetached : tr("Не подключен"));
    });
    add(tr("Модель"), [] { return QVariant(QStringLiteral("МТХ 32 1W")); });
    add(tr("Тип устройства"), [reg] { return QVariant(QString::number(reg(1024))); });
    // The first letter is a Latin C.
    add(tr("Cерийный номер"),
        [reg] { return QVariant(QString::number(quint32(reg(1025)) << 16 | quint32(reg(1026)))); });
    add(tr("Версия железа"), [reg] { return QVariant(QString::number(reg(1027))); });
    add(tr("Версия ПО"), [reg] { return QVariant(QString::number(reg(1028))); });
    add(tr("Дата"), [reg] {
        // The registers hold day, month and year since 2000: 7, 5, 24 show as 2024.05.07. An
        // impossible date, such as all zeros, shows as empty text.
        const QDate date(reg(1031) + 2000, reg(1030), reg(1029));
        return QVariant(date.isValid() ? date.toString(QStringLiteral("yyyy.MM.dd")) : QString());
    });
    add(tr("Адрес"), [reg] { return QVariant(QString::number(reg(1032))); });
    rows = 1;
}

ModelMtxInfo::~ModelMtxInfo()
{
    qDeleteAll(infoRows);
}

void ModelMtxInfo::refresh()
{
    beginResetModel();
    // The row count changes here, so it must happen inside the reset.
    rows = device->isIdentified() ? infoRows.size() : 1;
    endResetModel();
}

void ModelMtxInfo::stateChanged()
{
    emit dataChanged(index(0, 0), index(0, 1));
}

int ModelMtxInfo::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : rows;
}

int ModelMtxInfo::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant ModelMtxInfo::data(const QModelIndex &index, int role) const
{
    // The test against rows keeps the hidden rows unreadable although infoRows holds them from the
    // start.
    if (!index.isValid() || index.row() < 0 || index.row() >= rows || index.row() >= infoRows.size())
        return QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return HAbstractTableModel::data(index, role);
    const MtxInfoRow *row = infoRows.at(index.row());
    if (index.column() == 0)
        return row->name;
    if (index.column() == 1)
        return row->value();
    return HAbstractTableModel::data(index, role);
}
