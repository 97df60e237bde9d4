#pragma once

#include "framework/Tab.h"

#include <QPointer>
#include <QStringList>

class DeviceMtx32;
class HButton;
class HTabWidget;
class MtxHandler;
class PrField;
class QTimer;
class ModeConfirmation;
class ScreenLocker;
class TabGrDatabase;
class TabGrDevice;
class TabGrMeasure;
class TabGrResults;

// "Градуировка 1-Wire": starts and stops graduation on the calibrator, owns the
// MTX meter and its driver, and holds the measurement, results, database and
// meter pages with a button bar that follows the visible page.
class TabGraduation : public Tab {
    Q_OBJECT

public:
    explicit TabGraduation(QWidget *parent);
    ~TabGraduation() override;

    void setRunning(bool on);
    void updateView() override;
    void setConnected(bool connected) override;

    HTabWidget *pageWidget() const { return pages; }
    TabGrMeasure *measurePage() const { return measure; }
    TabGrResults *resultsPage() const { return results; }
    TabGrDatabase *databasePage() const { return database; }
    TabGrDevice *devicePage() const { return device; }
    DeviceMtx32 *meterDevice() const { return meter; }
    MtxHandler *meterHandler() const { return meterDriver; }
    ScreenLocker *locker() const;
    HButton *button(uchar id) const;
    PrField *meterPortField() const { return portField; }
    PrField *meterAddressField() const { return addressField; }

public slots:
    void onActionFinished(int act, int result);
    void onMtxActionFinished(int act, int result);
    void onDbActionResult(uchar key, uchar result);
    void onButtonPressed();
    void onChanged(bool state);
    void onTableIndexChanged(int index);
    void onResultsSaveEnable(bool state);
    void onResize();

private:
    void pressButton(uchar id);
    void askClearResults();
    // "Ошибка запуска режима градуировки!" with the cause when it is known.
    static QString startFailedText();
    // Asks whether to write the sensors that have usable records, naming what is
    // left out and the records that rest on fewer points than planned; Enter is "Отмена".
    bool askWriteAll(const QStringList &missing, const QStringList &refused, const QStringList &thin);
    // Asks whether results fitted on fewer points than planned are saved; Enter is "Отмена".
    bool askSaveThin(const QStringList &thin);
    // Names the sensors whose newest records hold no coefficients the meter can take.
    static QString unusableText(const QStringList &serials);
    // Names the sensors whose newest records' coefficients are not the fit of their points.
    static QString otherFitText(const QStringList &serials);
    // Names the sensors whose newest records' points cannot be read, each with why.
    static QString noPointsText(const QStringList &reasons);
    // The texts of the records the last apply refused, by kind.
    QStringList refusedRecordTexts() const;
    // Names the records that rest on fewer points than planned.
    static QString thinText(const QStringList &thin);
    // Names the locker's wait and requests the meter action.
    void startMeterAction(int act);
    // "Ошибка подключения" with what failed: no port, no answer or another device.
    QString connectFailureText(int result) const;

    HButton *startButton = nullptr;
    HButton *acceptButton = nullptr;
    HButton *saveButton = nullptr;
    HButton *computeButton = nullptr;
    HButton *refreshButton = nullptr;
    HButton *deleteButton = nullptr;
    HButton *pickButton = nullptr;
    HButton *linkButton = nullptr;
    HButton *portsButton = nullptr;
    HButton *readMeterButton = nullptr;
    HButton *writeMeterButton = nullptr;
    PrField *portField = nullptr;
    PrField *addressField = nullptr;
    HTabWidget *pages = nullptr;
    bool wantRunning = false;
    bool askClear = false;
    bool connectPending = false; // a connect asked for and not yet reported
    bool startAsked = false;     // this tab's start, asked for and not yet reported
    bool stopAsked = false;      // this tab's stop, asked for and not yet reported
    // This tab's start or stop the calibrator took, its mode not yet read back.
    enum class Pending { None, Start, Stop };
    Pending pending = Pending::None;
    // A start or stop the calibrator did not confirm: the tab keeps what it
    // showed until the calibrator, read again until it answers, shows its mode.
    ModeConfirmation *mode = nullptr;
    QStringList notWritten; // sensors the write from the records leaves as they are
    DeviceMtx32 *meter = nullptr;
    MtxHandler *meterDriver = nullptr;
    // Lives over the main window, which may delete it first.
    QPointer<ScreenLocker> meterLocker;
    TabGrMeasure *measure = nullptr;
    TabGrResults *results = nullptr;
    TabGrDatabase *database = nullptr;
    TabGrDevice *device = nullptr;
};
