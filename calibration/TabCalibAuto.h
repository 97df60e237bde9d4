#pragma once

#include "framework/Tab.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

class DisplayVrValue;
class FlukeHandler;
class HButton;
class PrField;
class QGridLayout;
class QScrollArea;
class QLabel;
class QProgressBar;
class QTextBrowser;

// The automatic calibration page: the controller's settings, one start button
// per procedure and variant, the stop button, the live displays and progress,
// and the coloured log of the run. Which buttons show follows the running
// state, the work mode and the thermal-correction reference; in the
// thermal-correction modes their texts speak of thermal correction. The page
// answers the controller's prompts (messages, the reference dialogs, the
// reference resistor and the offset warning).
class TabCalibAuto : public Tab {
    Q_OBJECT

public:
    TabCalibAuto(FlukeHandler *handler, QWidget *parent);

    void updateView() override;

    // Buttons, texts and the offsets label brought in line with the state.
    void updateModeButtons();
    // The keys shown now.
    QSet<uchar> enabledKeys() const;

    bool isRunning() const { return running; }
    // buttonId 32 (meter readings) shows no displays.
    void setRunning(bool on, uchar buttonId = 0);
    // Stops a running procedure.
    void requestStop();
    // Off stops a running procedure; the page is enabled only in calibration mode.
    void setCalibrationMode(bool on);
    // Asks for a file and writes the log into it; false when nothing was saved
    // for a fault. *reasonShown tells whether the user was already told why.
    bool saveLog(bool *reasonShown = nullptr);
    // The log as PDF, text or HTML by the name's ending (anything else: PDF
    // with ".pdf" appended), written beside and put in the old file's place
    // only when whole. False, with the system's reason in *error, when not.
    bool writeLog(const QString &fileName, QString *error = nullptr) const;
    // The file writeLog writes for that name.
    static QString logPath(const QString &fileName);

    const QList<HButton *> &startButtons() const { return buttons; }
    QLabel *offsetsLabel() const { return offsetLabel; }
    QTextBrowser *logView() const { return log; }
    QProgressBar *progress() const { return progressBar; }
    DisplayVrValue *display(int id) const;
    const QString &caption() const { return runCaption; }
    PrField *modeEditor() const { return modeField; }
    QList<PrField *> settingFields() const;

public slots:
    void onButtonPressed();
    void onFlukeActionFinish(uchar action, uchar result);
    void onFlukeProgress(uchar value);
    void addInfoText(QString text, uchar type);
    void addInfoText(QString text);
    void onMessage(QString text);
    void onHandleCustomAction(uchar code);
    void onPutDisplayValue(uchar key, double value);
    void onUpdateDisplayUnits();
    void onAutoCalibModeChange();
    void onSpecModeChange();

private:
    void addProcedureButton(const QString &text, uchar id);
    PrField *addSettingField(HParameter *p);
    void applyVisibility();
    bool thermoMode() const;
    QString toThermoWords(QString text) const;

    FlukeHandler *flukeHandler;
    QProgressBar *progressBar = nullptr;
    QWidget *leftPanel = nullptr;
    QScrollArea *leftScroll = nullptr;
    QWidget *logPanel = nullptr;
    QGridLayout *grid = nullptr;
    QTextBrowser *log = nullptr;
    PrField *modeField = nullptr;
    QList<DisplayVrValue *> displays;
    QList<HButton *> buttons;
    QLabel *offsetLabel = nullptr;
    PrField *calibrationField = nullptr;
    PrField *checkField = nullptr;
    PrField *referenceField = nullptr;
    PrField *connectionField = nullptr;
    PrField *portField = nullptr;
    PrField *addressField = nullptr;
    PrField *delayField = nullptr;
    bool running = false;
    QString lineFormat;
    QString typeColours[4];
    QString runCaption;
    QList<QPair<QString, QString>> wordPairs;
};
