#include "calibration/TabCalibAuto.h"

#include "calibration/FlukeHandler.h"
#include "framework/HButton.h"
#include "framework/UserMessage.h"

#include <QGridLayout>
#include <QLabel>

namespace {

// Controller action of a start button's key (0: stop; none for unknown keys).
int actionOfKey(uchar key)
{
    static const int actions[34] = {0,  6,  7,  8,  9,  10, 11, 12, 13, 14, 6,  6,  6,  7,  8,  9, 10,
                                    10, 11, 11, 12, 12, 13, 13, 14, 14, 15, 16, 17, 18, 19, 20, 3, 21};
    return key < 34 ? actions[key] : -1;
}

} // namespace

TabCalibAuto::TabCalibAuto(FlukeHandler *handler, QWidget *parent)
    : Tab(tr("Автоматическая градуировка"), 18, parent), flukeHandler(handler)
{
    // The left panel of the page: the buttons in a column, the offsets below.
    auto *panel = new QWidget(contentWidget());
    grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    if (auto *content = qobject_cast<QGridLayout *>(contentWidget()->layout()))
        content->addWidget(panel, 0, 0);
    const QStringList texts{tr("Запуск градуировки воспроизведения R 4000 Ом"),
                            tr("Запуск градуировки воспроизведения U 1000 мВ"),
                            tr("Запуск градуировки воспроизведения U 12 В"),
                            tr("Запуск градуировки воспроизведения I 25 мА"),
                            tr("Запуск градуировки измерения U 300 мВ"),
                            tr("Запуск градуировки измерения U 60 В"),
                            tr("Запуск градуировки тока для измерения R"),
                            tr("Запуск градуировки измерения R 4000 Ом"),
                            tr("Запуск градуировки измерения I 100 мА"),
                            tr("Запуск градуировки воспроизведения R 500 Ом"),
                            tr("Запуск градуировки воспроизведения R 2000 Ом"),
                            tr("Запуск градуировки воспроизведения R 4000 Ом"),
                            tr("Запуск градуировки воспроизведения U 1000 мВ"),
                            tr("Запуск градуировки воспроизведения U 12 В"),
                            tr("Запуск градуировки воспроизведения I 25 мА"),
                            tr("Запуск градуировки измерения U 78 мВ"),
                            tr("Запуск градуировки измерения U 300 мВ"),
                            tr("Запуск градуировки измерения U 12 В"),
                            tr("Запуск градуировки измерения U 60 В"),
                            tr("Запуск градуировки тока для измерения R 500 Ом"),
                            tr("Запуск градуировки тока для измерения R 4000 Ом"),
                            tr("Запуск градуировки измерения R 500 Ом"),
                            tr("Запуск градуировки измерения R 4000 Ом"),
                            tr("Запуск градуировки измерения I 25 мА"),
                            tr("Запуск градуировки измерения I 100 мА"),
                            tr("Запуск градуировки воспроизведения R 4000 Ом"),
                            tr("Запуск градуировки измерения R 4000 Ом"),
                            tr("Запуск градуировки U 12 В"),
                            tr("Запуск градуировки U 1000 мВ"),
                            tr("Запуск градуировки воспроизведения I 25 мА"),
                            tr("Запуск градуировки измерения I 100 мА"),
                            tr("Cчитать измеренния Fluke"),
                            tr("Запуск процедуры чтения смещения нуля Fluke")};
    for (int i = 0; i < texts.size(); ++i)
        addProcedureButton(texts.at(i), uchar(i + 1));
    addProcedureButton(tr("Остановить градуировку"), 0);
    offsetLabel = new QLabel(grid->parentWidget());
    grid->addWidget(offsetLabel, grid->rowCount(), 0);
    grid->setRowStretch(grid->rowCount(), 1);

    wordPairs = {{tr("градуировки"), tr("термокоррекции")}, {tr("градуировка"), tr("термокоррекция")}};
    connect(flukeHandler, &FlukeHandler::signalFilish, this, &TabCalibAuto::onFlukeActionFinish);
    onAutoCalibModeChange();
}

void TabCalibAuto::addProcedureButton(const QString &text, uchar id)
{
    auto *button = new HButton(text, id, grid->parentWidget());
    connect(button, &QPushButton::clicked, this, &TabCalibAuto::onButtonPressed);
    grid->addWidget(button, grid->rowCount(), 0);
    buttons.append(button);
}

QSet<uchar> TabCalibAuto::enabledKeys() const
{
    QSet<uchar> keys;
    const int mode = flukeHandler->prAutoCalibMode->value();
    if (running) {
        keys.insert(0);
    } else if (mode >= 1 && mode <= 3 && flukeHandler->prThermoEtalon->value() == 1) {
        for (uchar k = 26; k <= 31; ++k)
            keys.insert(k);
    } else if (mode == 4) {
        for (uchar k = 10; k <= 25; ++k)
            keys.insert(k);
        keys.insert(33);
    } else {
        for (uchar k = 1; k <= 9; ++k)
            keys.insert(k);
        keys.insert(33);
    }
    return keys;
}

void TabCalibAuto::updateModeButtons()
{
    const int mode = flukeHandler->prAutoCalibMode->value();
    const bool calibrationLike = mode == 0 || mode == 4;
    const QSet<uchar> keys = enabledKeys();
    for (HButton *button : qAsConst(buttons)) {
        button->setVisible(keys.contains(button->id()));
        if (button->id() == 7)
            button->setEnabled(calibrationLike);
        QString text = button->text();
        bool changed = false;
        for (const auto &pair : qAsConst(wordPairs)) {
            const QString &from = calibrationLike ? pair.second : pair.first;
            const QString &to = calibrationLike ? pair.first : pair.second;
            if (text.contains(from)) {
                text.replace(from, to);
                changed = true;
            }
        }
        if (changed)
            button->setText(text);
    }
    const QString offsets = flukeHandler->offsetsText();
    offsetLabel->setText(offsets);
    offsetLabel->setVisible(!offsets.isEmpty());
}

void TabCalibAuto::setRunning(bool on)
{
    running = on;
    updateModeButtons();
}

void TabCalibAuto::requestStop()
{
    flukeHandler->stopRequested.store(true);
}

void TabCalibAuto::onAutoCalibModeChange()
{
    updateModeButtons();
}

void TabCalibAuto::onFlukeActionFinish(uchar action, uchar result)
{
    Q_UNUSED(result);
    // The library report of the start (action 1 from initialize) changes nothing.
    if (running && action != 0)
        setRunning(false);
}

void TabCalibAuto::onButtonPressed()
{
    auto *button = qobject_cast<HButton *>(sender());
    if (!button)
        return;
    const uchar key = button->id();
    if (key == 0) {
        requestStop();
        return;
    }
    const int action = actionOfKey(key);
    if (action <= 0)
        return;
    FlukeHandler *h = flukeHandler;
    h->useR500.store(true);
    h->useR2000.store(true);
    h->useR4000.store(true);
    h->simplified.store(false);
    auto only = [h](bool r500, bool r2000, bool r4000) {
        h->useR500.store(r500);
        h->useR2000.store(r2000);
        h->useR4000.store(r4000);
        h->simplified.store(true);
    };
    switch (key) {
    case 10:
        only(true, false, false);
        break;
    case 11:
        only(false, true, false);
        break;
    case 12:
        only(false, false, true);
        break;
    case 13:
    case 14:
    case 15:
        h->simplified.store(true);
        break;
    case 16:
    case 18:
    case 20:
    case 22:
    case 24:
        only(true, false, false);
        break;
    case 17:
    case 19:
    case 21:
    case 23:
    case 25:
        only(false, false, true);
        break;
    default:
        break;
    }
    // The calibration modes need something to do.
    const int mode = h->prAutoCalibMode->value();
    if ((mode == 0 || mode == 4) && !h->isCalibrationOn() && !h->isCheckOn()) {
        UserMessage::show(tr("Градуировка или проверка точек должны быть выбраны для запуска!"));
        return;
    }
    if (h->requestAction(uchar(action)))
        setRunning(true);
}
