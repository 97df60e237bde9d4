#pragma once

#include "framework/Tab.h"

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

class FlukeHandler;
class HButton;
class QGridLayout;
class QLabel;

// The automatic calibration page: one start button per procedure and
// variant, the stop button and the Fluke zero offsets. Which buttons show
// follows the running state, the work mode and the thermal-correction
// reference; in the thermal-correction modes their texts speak of thermal
// correction.
class TabCalibAuto : public Tab {
    Q_OBJECT

public:
    TabCalibAuto(FlukeHandler *handler, QWidget *parent);

    // Buttons, texts and the offsets label brought in line with the state.
    void updateModeButtons();
    // The keys shown now.
    QSet<uchar> enabledKeys() const;

    bool isRunning() const { return running; }
    void setRunning(bool on);
    // Stops a running procedure.
    void requestStop();

    const QList<HButton *> &startButtons() const { return buttons; }
    QLabel *offsetsLabel() const { return offsetLabel; }

public slots:
    void onButtonPressed();
    void onFlukeActionFinish(uchar action, uchar result);
    void onAutoCalibModeChange();

private:
    void addProcedureButton(const QString &text, uchar id);

    FlukeHandler *flukeHandler;
    QGridLayout *grid = nullptr;
    QList<HButton *> buttons;
    QLabel *offsetLabel = nullptr;
    bool running = false;
    QList<QPair<QString, QString>> wordPairs;
};
