#pragma once

#include "framework/HParameter.h"
#include "framework/HParameterTableModel.h"

#include <QList>

// The header of the calibrator's calibration protocol: serial number, accuracy index,
// the person who calibrates, the date and the ambient conditions. Kept in
// "protocol.ini" (group "PROTOCOL"), all but the date.
class ModelCalibProtocolCommon : public HParameterTableModel {
    Q_OBJECT
public:
    static void create(QObject *parent);
    static ModelCalibProtocolCommon *instance();

    explicit ModelCalibProtocolCommon(QObject *parent);
    ~ModelCalibProtocolCommon() override;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    void exchangeSettings(ConfiguratorBackend *backend) override;

    void setDefaults();
    uchar accuracyIndex() const { return accuracyIndexParameter->value(); }
    const ParameterRow *rowOf(HParameter *p) const;
    void updateVisibleRows();

    ParameterString *serial = nullptr;
    ParameterEnum *accuracyIndexParameter = nullptr;
    ParameterString *verifier = nullptr;
    ParameterDate *date = nullptr;
    ParameterDouble *temperature = nullptr;
    ParameterDouble *humidity = nullptr;
    ParameterDouble *pressure = nullptr;
    bool changed = false;

private:
    QList<EnumItem> m_accuracyIndexItems;
};
