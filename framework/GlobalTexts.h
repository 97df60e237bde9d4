#pragma once

#include "framework/HParameter.h"

#include <QList>
#include <QLocale>
#include <QMutex>
#include <QString>
#include <QStringList>

// The workstation's process-wide dictionary of user texts, unit names, display
// formats and enumeration lists, and the locale of every number shown to the
// user. Built once by the main window and never destroyed: parameters keep
// the addresses of its texts and lists.
//
// Lists replaced at run time (listPorts, listSensors, listUserUnits,
// listArchiveDevices) are written only through replaceList() and read from
// other threads only through listSnapshot() (see enumListSnapshot()).
class GlobalTexts {
public:
    static void create();
    static GlobalTexts *instance();
    QLocale *locale() const { return m_locale; }

    // Replaces a dictionary list as a whole under the list lock.
    static void replaceList(QList<EnumItem> *list, const QList<EnumItem> &items);
    // A copy of a list taken under the list lock.
    static QList<EnumItem> listSnapshot(const QList<EnumItem> *list);

    // The calibrator's external 1-Wire sensor texts (written by the calibrator
    // driver, read by the graduation pages); guarded, handed out by value.
    QStringList externalSensorTexts() const;
    void setExternalSensorTexts(const QStringList &texts);

    // Filling, used while the dictionary builds itself.
    void setCurrentList(QList<EnumItem> *list) { m_currentList = list; }
    void appendItem(const QString &text, uchar code);
    void appendList(const QList<EnumItem> &items);

    // Texts, first group.
    QString strFormatDateTime;
    QString strFormatTime;
    QString strFormatDate;
    QString strEmpty;
    QString strDash;
    QString strConnect;
    QString strDisconnect;
    QString strUpdatePorts;
    QString strRead;
    QString strStart;
    QString strRun;
    QString strStop;
    QString strSave;
    QString strLoad;
    QString strClear;
    QString strWrite;
    QString strSelect;
    QString strCancel;
    QString strDelete;
    QString strOverwrite;
    QString strKeep;
    QString strLinkUp;
    QString strLinkDown;
    QString strHeaderName;
    QString strHeaderValue;
    QString strHeaderAction;
    QString strHeaderTemplateMark;
    QString strAttached;
    QString strDetached;
    QString strStyle;
    QString strTime;
    QString strBrightness;
    QString strDimming;
    QString strDimmedLevel;
    QString strDimmingDelay;
    QString strAutoOff;
    QString strConfigSelect;
    QString strPointCount;
    QString strRangeCount;
    QString strSignalLow;
    QString strSignalHigh;
    QString strTemperatureLow;
    QString strTemperatureHigh;
    QString strNext; // "Далее"

    // User-thermocouple captions: empty when built, filled once by the user
    // thermocouple tables, whose parameters then point into them.
    QStringList tcNamesA;
    QStringList tcNamesB;
    QStringList tcNamesTemperature;
    QStringList tcNamesEmf;

    // Texts, second group.
    QString unitMilliampere;
    QString unitMicroampere;
    QString unitMillivolt;
    QString unitMicrovolt;
    QString unitVolt;
    QString unitCelsius;
    QString unitOhm;
    QString unitHertz;
    QString unitPercent;
    QString unitMmHg;
    QString strOff;
    QString strConforms;
    QString strNotConforms;
    QString strDisplayMode;

    // Enumeration lists.
    QList<EnumItem> listInterfaces;
    QList<EnumItem> listPorts;
    QList<EnumItem> listBaudRates;
    QList<EnumItem> listParities;
    QList<EnumItem> listStopBits;
    QList<EnumItem> listPollPeriods;
    QList<EnumItem> listOffOn;
    QList<EnumItem> listThemes;
    QList<EnumItem> listBrightness;
    QList<EnumItem> listDigits;
    QList<EnumItem> listAutoOff;
    QList<EnumItem> listCalibrationModes;
    QList<EnumItem> listCalibrationRangesUI;
    QList<EnumItem> listCalibrationRangesR;
    QList<EnumItem> listCalibrationRangesI;
    QList<EnumItem> listCalibrationRangesUR;
    QList<EnumItem> listCalibrationRangesCurrentR;
    QList<EnumItem> listMeasuringCurrents;
    QList<EnumItem> listPolarities;
    QList<EnumItem> listChannelModes;
    QList<EnumItem> listAuxSignalTypes;
    QList<EnumItem> listMeasureSignalTypes;
    QList<EnumItem> listMeasureSignalTypesNoCurrent;
    QList<EnumItem> listMeasureSignalTypesTemperature;
    QList<EnumItem> listReproduceSignalTypes;
    QList<EnumItem> listWiring;
    QList<EnumItem> listThermocoupleTypes;
    QList<EnumItem> listRtdTypes;
    QList<EnumItem> listReferenceThermocouple;
    QList<EnumItem> listCharacteristicForms;
    QList<EnumItem> listCompensationModes;
    QList<EnumItem> listStartModes;
    QList<EnumItem> listInputTypes;
    QList<EnumItem> listEmulStepModes;
    QList<EnumItem> listEmulPointCounts;
    QList<EnumItem> listPressureUnits;
    QList<EnumItem> listSignalUnitsMeasure;
    QList<EnumItem> listSignalUnits24V;
    QList<EnumItem> listSignalUnitsReproduce;
    QList<EnumItem> listConfigurationLevels;
    QList<EnumItem> listSensors;
    QList<EnumItem> listUserUnits;
    QList<EnumItem> listRunStop;
    QList<EnumItem> listArchiveDevices;
    QList<EnumItem> listVerificationKinds;
    QList<EnumItem> listMeasureSourcesCurrent;
    QList<EnumItem> listMeasureSourcesSignal;
    QList<EnumItem> listReferenceSourcesTemperature;
    QList<EnumItem> listReferenceSourcesPressure;
    QList<EnumItem> listReferenceSourcesCalibrator; // the calibrator itself as reference
    QList<EnumItem> listRtdClasses;
    QList<EnumItem> listRtdClassesABC;
    QList<EnumItem> listRtdClassC;
    QList<EnumItem> listTcClasses;
    QList<EnumItem> listTcClasses12;
    QList<EnumItem> listTcClasses23;
    QList<EnumItem> listNoClass;
    QList<EnumItem> listProcedureKinds;
    QList<EnumItem> listVerificationTypes;
    QList<EnumItem> listTemplateChoice;
    QList<EnumItem> listValueSources;
    QList<EnumItem> listValueOrConfiguration;
    QList<EnumItem> listStandardOrChoice;
    QList<EnumItem> listDisplayModes;

private:
    GlobalTexts();
    ~GlobalTexts() = delete;
    Q_DISABLE_COPY(GlobalTexts)
    void fill();

    QLocale *m_locale = nullptr;
    QList<EnumItem> *m_currentList = nullptr;
    mutable QMutex m_mutex; // external sensor texts
    QStringList m_externalSensorTexts;
};
