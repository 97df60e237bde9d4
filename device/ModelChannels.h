#pragma once

#include "Source/Protocols/Modbus/RegisterBlock.h"
#include "framework/HAbstractTableModel.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cmath>
#include <functional>

class ConfiguratorBackend;
class DeviceNavu;

// One decoded channel value.
struct ChannelValue {
    bool active = false;
    bool checked = false;
    double value = std::nan("");
    uchar status = 4; // 0 valid; 1..3 dash, 4 no link, 5 above, 6 below, 7.. error
    uchar unit = 0;
    qint32 word = 0; // the channel's state register; the sample id of the statistics
};

// Who the external 1-Wire sensors of one poll were: the count the calibrator
// reported and the name it gave each place, read before and again after the
// readings. Not identified: the poll could not tell (a read failed, the
// sensors changed during it, or no poll yet); its readings are no value.
struct ExternalSensorPass {
    bool identified = false;
    int count = 0;
    QStringList names;
};

// What one poll of the live values read: the live block (input registers
// 80..136) and, when the poll read the external sensors, their pass.
struct ChannelPoll {
    QVector<quint16> live;
    bool sensorsRead = false;
    ExternalSensorPass pass;
    QVector<ChannelValue> aux;
    QVector<ChannelValue> main;
};

// One row of the channel table, one per channel.
struct ChannelRow {
    QString name;
    std::function<QVariant()> valueText;
    double average = std::nan("");
    double minimum = std::nan("");
    double maximum = std::nan("");
    double deviation = std::nan("");
    bool checked = false;
    uchar channel = 0;
};

// The calibrator's 24 live channels (the two measuring channels and their
// signals, the external references, the relays, the instrument temperatures,
// the compensator and ten external 1-Wire sensors) decoded from the register
// image, with a graph check per row and the statistics columns.
class ModelChannels : public HAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int ChannelCount = 24;
    static constexpr int SensorCount = 10;

    // The process-wide table over the process-wide register image.
    static void create(QObject *parent = nullptr);
    static ModelChannels *instance();
    // Registers the view settings with the configuration store ("VIEW" of
    // "conf.ini"); create() does it when the store exists already.
    static void registerSettingsHook();

    explicit ModelChannels(DeviceNavu *device, QObject *parent = nullptr);
    ~ModelChannels() override;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    ChannelValue channelValue(int channel) const;
    QString channelName(int channel) const;
    // The row record whose statistics the trend graph writes; channel 0..23.
    ChannelRow &channelRow(int channel);
    static void channelColor(uint channel, QColor *out);
    static QString unitText(uchar unit, int channel);
    static QString valueText(double value, uchar status, uchar unit, int channel, int decimals);

    int channelCount() const;
    int checkedCount() const;
    int uncheckedCount() const;
    void setAllChecked(bool on);
    void setCheckedKinds(const QList<int> &channels);

    int displayMode() const { return m_displayMode; }
    void setDisplayMode(int mode);
    bool viewOption(int option) const { return option >= 0 && option < 6 && m_viewOptions[option] != 0; }
    void setViewOption(uchar option, bool on);

    // External sensor readings; may be called from the driver's thread, the
    // entry is then stored in this object's thread, queued, in call order.
    void setAuxSensorValue(int index, int status, double value);
    void setMainSensorValue(int index, int status, double value);
    // One poll's readings (at most SensorCount of each channel; the places
    // beyond them become no value) with who they were read from, stored
    // whole; from the driver's thread queued, in call order.
    void setExternalPass(const ExternalSensorPass &pass, const QVector<ChannelValue> &aux,
                         const QVector<ChannelValue> &main);
    ExternalSensorPass externalPass() const { return m_externalPass; }
    // A live block (input registers 80..136) as read, shown from the next
    // update on; in the table's thread (the driver hands its reads over
    // through takePoll and takeSettingsRead).
    void setLivePoll(const QVector<quint16> &registers);
    // One poll, stored whole and then shown: its live block beside its own
    // sensor pass, however far the driver has read on meanwhile, and never
    // one part without the other. From the driver's thread queued.
    void takePoll(const ChannelPoll &poll);
    // The live block read with the channel settings, not by a poll: shown
    // with no sensor reading beside it until a poll has read the sensors, and
    // announced as no update, so that nothing takes a sample of it. From the
    // driver's thread queued.
    void takeSettingsRead(const QVector<quint16> &live);

    bool auxOneWireExternal() const;
    bool mainOneWireExternal() const;
    bool oneWireExternal() const;
    bool externalSensorsShown() const { return oneWireExternal(); }

    // The view settings in the group "VIEW" of "conf.ini".
    void exchangeSettings(ConfiguratorBackend *backend);

    // Positions (channel numbers) of the shown rows, in display order.
    QList<int> shownChannels() const;

signals:
    void signalUpdateModelData();
    void signalDataUpdate();
    void signalActiveStatesUpdate();

public slots:
    void updateModelDataList();
    void updateModelData();

private:
    void storeSensor(bool aux, int index, int status, double value);
    QString rowText(int channel, int decimals) const;
    void emitAllChanged();

    QList<ChannelRow *> m_allRows;
    QList<ChannelRow *> m_shownRows;
    DeviceNavu *m_device;
    RegisterBlock m_live; // what the table shows, of one poll
    RegisterBlock *m_measureSettings;
    RegisterBlock *m_channelSettings;
    int m_rowCount = 0;
    uchar m_viewOptions[6] = {1, 1, 0, 0, 0, 0};
    ChannelValue m_auxSensors[SensorCount];
    ChannelValue m_mainSensors[SensorCount];
    int m_displayMode = 0;
    ExternalSensorPass m_externalPass;
};
