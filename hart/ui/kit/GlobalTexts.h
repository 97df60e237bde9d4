#pragma once

#include "hart/data/HParameter.h"

#include <QList>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QTime>

// The configurator's dictionary of user words: button captions, units, date-time
// formats, the enumeration lists of the loop-current and relay settings, and the
// locale every number text is made with. Created once, then only read.
namespace NavuHart {

class TextPrivate;

class GlobalTexts {
public:
    static void create();
    static GlobalTexts *instance();
    static const QLocale &locale();
    // Fills the dictionary once more (every list then holds its items twice).
    void refill();

    QList<EnumItem> offOnList;
    QList<EnumItem> doParameterList;
    QList<EnumItem> doSignalTypeList;
    QList<EnumItem> alarmLevelList;
    QList<EnumItem> alarmLevelExtendedList;
    QList<EnumItem> relayLockList;
    QList<EnumItem> relayErrorReactionList;
    QList<EnumItem> setpointTypeList;
    QList<EnumItem> activeStateList;
    QList<EnumItem> holdTypeList;
    QList<EnumItem> outputCurrentTypeList;
    QList<EnumItem> simulationModeList;
    QList<EnumItem> displayModeList;
    QList<EnumItem> displayModeShortList;
    QList<EnumItem> decimalsList;
    QList<EnumItem> reedZeroList;
    QList<EnumItem> buttonZeroList;
    QList<EnumItem> namurList;
    QList<EnumItem> dataSourceList;

    QString emptyText;
    QString captionOk;
    QString captionCancel;
    QString captionApply;
    QString captionUndo;
    QString captionAccept;
    QString captionForbid;
    QString captionStart;
    QString captionStop;
    QString captionDelete;
    QString captionTrim;
    QString unitPercent;
    QString unitMilliampere;
    QString unitSecond;
    QString unitCelsius;
    QString unitVolt;
    QString timeFormat;
    QString dateTimeFormat;

private:
    GlobalTexts();
    ~GlobalTexts();
    TextPrivate *d;
};

class TextPrivate : public QObject {
    Q_OBJECT
public:
    TextPrivate();
    ~TextPrivate() override;
    void fill(GlobalTexts *texts);
    void setCurrentList(QList<EnumItem> *list) { m_list = list; }
    void addItem(const QString &text, uchar code);
    const QLocale &locale() const { return *m_locale; }

private:
    QLocale *m_locale;
    QList<EnumItem> *m_list = nullptr;
};

// The value with that many decimals, trailing zeros (and a bare decimal comma) cut.
QString formatTrimmed(double value, int decimals);
// The text of a duration: hours, minutes and whole seconds with their unit words.
QString durationText(const QTime &time);

} // namespace NavuHart
