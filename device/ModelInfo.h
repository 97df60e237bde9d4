#pragma once

#include "framework/HParameterTableModel.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

class RegisterBlock;

// One row of the device information table: its caption and its value.
struct ModelInfoRow {
    QString caption;
    std::function<QVariant()> value;
};

// What the connected calibrator says about itself (state, model, serial
// number, order index, software version and name), read straight from the
// device information block (I16..59) whenever a cell is drawn.
class ModelInfo : public HParameterTableModel {
    Q_OBJECT

public:
    // The process-wide model; also the source of the serial number that names
    // the calibrator's folders.
    static void create(QObject *parent);
    static ModelInfo *instance();

    explicit ModelInfo(QObject *parent = nullptr);
    ~ModelInfo() override;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // Six rows while the information is present, otherwise the state row.
    void refresh();
    bool hasDeviceInfo() const;
    // The serial number as a single folder name: characters that a file name
    // cannot hold become '_', and names that would lead elsewhere ("..",
    // reserved device names) are prefixed with '_'.
    QString serialNumberText() const;
    // The decimal digits of the serial number as a number; 0 without digits or on overflow.
    uint serialNumber() const;

    // The serial number text as the calibrator gives it (shown in row 2).
    QString rawSerialNumberText() const;
    // The rule of serialNumberText for any text.
    static QString safeFolderName(const QString &text);

private:
    QList<ModelInfoRow> m_rows;
    RegisterBlock *m_info = nullptr;
};
