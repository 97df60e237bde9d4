/*
 * Builds the page that starts the calibration runs of FlukeHandler and shows their log, readings,
 * progress and prompts. A click looks up its row in the procedure table, stores that row's options
 * in the handler's atomic flags and requests the action; the handler's signals then feed the page
 * until the finish signal makes it idle again. What is visible follows from the mode and reference
 * parameters and from `running`. stopRequested and waitingForUser carry the answers back, so each
 * prompt has to clear waitingForUser when it ends, or the run keeps waiting.
 */
#include "calibration/TabCalibAuto.h"

#include "app/MainWindow.h"
#include "calibration/DialogCalibAutoMeas.h"
#include "calibration/FlukeHandler.h"
#include "calibration/PendingCalibRecords.h"
#include "framework/DialogParameterEdit.h"
#include "framework/DisplayVrValue.h"
#include "framework/EditField.h"
#include "framework/FontHandler.h"
#include "framework/GlobalTexts.h"
#include "framework/HButton.h"
#include "framework/HMessageBox.h"
#include "framework/PrField.h"
#include "framework/Timing.h"
#include "framework/UserMessage.h"

#include <QApplication>
#include <QDir>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTextBrowser>
#include <QTime>
#include <QTimer>

#include <cmath>

namespace {

// A prompt of a run is answered only by its button: the operator confirms that what it asks
// (a polarity switched, a measure connected) is done. Esc and the window's close confirm
// nothing; the run's end closes the box otherwise.
class ConfirmedOnly : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true swallows the event before the box sees it; everything else goes on to the
    // box.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Cancel))
            return true;
        // A close from the window system is spontaneous, while close() called by the program is
        // not and passes through.
        if (event->type() == QEvent::Close && event->spontaneous()) {
            // Swallowing is not enough: a close event starts out accepted, and the window would
            // close unless it is ignored here.
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};


// One procedure button: what it logs, names and starts.
struct Procedure {
    // Has to be unique, as procedureOf() returns the first match. enabledKeys() picks the visible
    // buttons by these numbers, so a new row needs its id there as well.
    uchar id;
    const char *text;
    const char *startText;
    const char *caption;
    // One character per option, '1' for on: "1001" sets useR500 and simplified and clears useR2000
    // and useR4000.
    const char *flags; // R500 R2000 R4000 simplified
    // Goes to requestAction() and is looked up again by finishText(). Rows may share a kind and
    // differ in their flags: ids 1, 10, 11 and 12 all start kind 6.
    uchar kind;
};

// In the order the buttons are made; the stop button (id 0) comes last.
const Procedure kProcedures[] = {
    {1, "Запуск градуировки воспроизведения R 4000 Ом",
     "Запуск процедуры градуировки воспроизведения сопротивления...", "Воспроизведение R4000 Ом", "1110", 6},
    {2, "Запуск градуировки воспроизведения U 1000 мВ",
     "Запуск процедуры градуировки воспроизведения напряжения 1000 мВ...", "Воспроизведение U1000 мВ", "1110",
     7},
    {3, "Запуск градуировки воспроизведения U 12 В",
     "Запуск процедуры градуировки воспроизведения напряжения 12 В...", "Воспроизведение U12 В", "1110", 8},
    {4, "Запуск градуировки воспроизведения I 25 мА", "Запуск процедуры градуировки воспроизведения тока...",
     "Воспроизведение I25 мА", "1110", 9},
    {5, "Запуск градуировки измерения U 300 мВ",
     "Запуск процедуры градуировки измерения напряжения 300 мВ...", "Измерение U мВ", "1110", 10},
    {6, "Запуск градуировки измерения U 60 В", "Запуск процедуры градуировки измерения напряжения 60 В...",
     "Измерение U В", "1110", 11},
    {7, "Запуск градуировки тока для измерения R",
     "Запуск процедуры градуировки тока для измерения сопротивления...",
     "Воспроизведение I мА для измерения R", "1110", 12},
    {8, "Запуск градуировки измерения R 4000 Ом", "Запуск процедуры градуировки измерения сопротивления...",
     "Измерение R Ом", "1110", 13},
    {9, "Запуск градуировки измерения I 100 мА", "Запуск процедуры градуировки измерения тока...",
     "Измерение I мА", "1110", 14},
    {10, "Запуск градуировки воспроизведения R 500 Ом",
     "Запуск процедуры упрощённой градуировки воспроизведения сопротивления 500 Ом...",
     "Воспроизведение R500 Ом", "1001", 6},
    {11, "Запуск градуировки воспроизведения R 2000 Ом",
     "Запуск процедуры упрощённой градуировки воспроизведения сопротивления 2000 Ом...",
     "Воспроизведение R2000 Ом", "0101", 6},
    {12, "Запуск градуировки воспроизведения R 4000 Ом",
     "Запуск процедуры упрощённой градуировки воспроизведения сопротивления 4000 Ом...",
     "Воспроизведение R4000 Ом", "0011", 6},
    {13, "Запуск градуировки воспроизведения U 1000 мВ",
     "Запуск процедуры упрощённой градуировки воспроизведения напряжения 1000 мВ...",
     "Воспроизведение U1000 мВ", "1111", 7},
    {14, "Запуск градуировки воспроизведения U 12 В",
     "Запуск процедуры упрощённой градуировки воспроизведения напряжения 12 В...", "Воспроизведение U12 В",
     "1111", 8},
    {15, "Запуск градуировки воспроизведения I 25 мА",
     "Запуск процедуры упрощённой градуировки воспроизведения тока 25 мА...", "Воспроизведение I25 мА",
     "1111", 9},
    {16, "Запуск градуировки измерения U 78 мВ",
     "Запуск процедуры упрощённой градуировки измерения напряжения 78 мВ...", "Измерение U мВ", "1001", 10},
    {17, "Запуск градуировки измерения U 300 мВ",
     "Запуск процедуры упрощённой градуировки измерения напряжения 300 мВ...", "Измерение U мВ", "0011", 10},
    {18, "Запуск градуировки измерения U 12 В",
     "Запуск процедуры упрощённой градуировки измерения напряжения 12 В...", "Измерение U В", "1001", 11},
    {19, "Запуск градуировки измерения U 60 В",
     "Запуск процедуры упрощённой градуировки измерения напряжения 60 В...", "Измерение U В", "0011", 11},
    {20, "Запуск градуировки тока для измерения R 500 Ом",
     "Запуск процедуры упрощённой градуировки тока для измерения сопротивления 500 Ом...",
     "Воспроизведение I мА для измерения R 500 Ом", "1001", 12},
    {21, "Запуск градуировки тока для измерения R 4000 Ом",
     "Запуск процедуры упрощённой градуировки тока для измерения сопротивления 4000 Ом...",
     "Воспроизведение I мА для измерения R 4000 Ом", "0011", 12},
    {22, "Запуск градуировки измерения R 500 Ом",
     "Запуск процедуры упрощённой градуировки измерения сопротивления 500 Ом...", "Измерение R Ом", "1001",
     13},
    {23, "Запуск градуировки измерения R 4000 Ом",
     "Запуск процедуры упрощённой градуировки измерения сопротивления 4000 Ом...", "Измерение R Ом", "0011",
     13},
    {24, "Запуск градуировки измерения I 25 мА",
     "Запуск процедуры упрощённой градуировки измерения тока 25 мА...", "Измерение I мА", "1001", 14},
    {25, "Запуск градуировки измерения I 100 мА",
     "Запуск процедуры упрощённой градуировки измерения тока 100 мА...", "Измерение I мА", "0011", 14},
    {26, "Запуск градуировки воспроизведения R 4000 Ом",
     "Запуск процедуры градуировки воспроизведения сопротивления 4000 Ом...", "Воспроизведение R4000 Ом",
     "1110", 15},
    {27, "Запуск градуировки измерения R 4000 Ом",
     "Запуск процедуры градуировки измерения сопротивления 4000 Ом...", "Измерение R4000 Ом", "1110", 16},
    {28, "Запуск градуировки U 12 В",
     "Запуск процедуры градуировки измерения и воспроизведения напряжения 12 В...",
     "Измерение и воспроизведение U12 В", "1110", 17},
    {29, "Запуск градуировки U 1000 мВ",
     "Запуск процедуры градуировки измерения и воспроизведения напряжения 1000 мВ...",
     "Измерение и воспроизведение U1000 мВ", "1110", 18},
    {30, "Запуск градуировки воспроизведения I 25 мА",
     "Запуск процедуры градуировки воспроизведения тока 25 мА...", "Воспроизведение I мА", "1110", 19},
    {31, "Запуск градуировки измерения I 100 мА", "Запуск процедуры градуировки измерения тока 100 мА...",
     "Измерение I мА", "1110", 20},
    {32, "Cчитать измеренния Fluke", "Запуск процедуры считывания измерений из Fluke...", "Измерения Fluke",
     "1110", 3},
    {33, "Запуск процедуры чтения смещения нуля Fluke", "Запуск процедуры чтения смещения нуля Fluke...",
     "Подстройка Fluke", "1110", 21},
};

// Returns null for the stop button's id 0 and for ids not in the table.
const Procedure *procedureOf(uchar id)
{
    for (const Procedure &p : kProcedures)
        if (p.id == id)
            return &p;
    return nullptr;
}

// The end-of-run text of a procedure kind; empty for kinds the page did not start.
QString finishText(uchar kind)
{
    // Each text keeps its %1 for the outcome, which onFlukeActionFinish() fills in. A kind added
    // to kProcedures needs a case here: without one its finish is ignored and the page stays in
    // the running state.
    switch (kind) {
    case 3:
        return TabCalibAuto::tr("Процедура считывания измерений из Fluke %1");
    case 6:
    case 15:
        return TabCalibAuto::tr("Процедура градуировки воспроизведения сопротивления %1");
    case 7:
        return TabCalibAuto::tr("Процедура градуировки воспроизведения напряжения 1000 мВ %1");
    case 8:
        return TabCalibAuto::tr("Процедура градуировки воспроизведения напряжения 12 В %1");
    case 9:
    case 19:
        return TabCalibAuto::tr("Процедура градуировки воспроизведения тока %1");
    case 10:
        return TabCalibAuto::tr("Процедура градуировки измерения напряжения мВ %1");
    case 11:
        return TabCalibAuto::tr("Процедура градуировки измерения напряжения В %1");
    case 12:
        return TabCalibAuto::tr("Процедура градуировки тока для измерения сопротивления %1");
    case 13:
    case 16:
        return TabCalibAuto::tr("Процедура градуировки измерения сопротивления %1");
    case 14:
    case 20:
        return TabCalibAuto::tr("Процедура градуировки измерения тока %1");
    case 17:
        return TabCalibAuto::tr("Процедура градуировки измерения и воспроизведения напряжения 12 В %1");
    case 18:
        return TabCalibAuto::tr("Процедура градуировки измерения и воспроизведения напряжения 1000 мВ %1");
    case 21:
        return TabCalibAuto::tr("Процедура считывания смещения нуля Fluke %1");
    default:
        return QString();
    }
}

// The fallback serves both when there is no GlobalTexts instance and when the chosen text is
// empty.
QString globalText(QString GlobalTexts::*member, const QString &fallback)
{
    GlobalTexts *t = GlobalTexts::instance();
    return t && !(t->*member).isEmpty() ? t->*member : fallback;
}

// Other modes give an invalid colour, which onAutoCalibModeChange() takes as the sign to use the
// page's own palette.
QColor modeColour(int mode)
{
    switch (mode) {
    case 0:
        return QColor(3, 252, 136);
    case 1:
        return QColor(252, 186, 3);
    case 2:
        return QColor(Qt::red);
    case 3:
        return QColor(Qt::blue);
    case 4:
        return QColor(140, 138, 135);
    default:
        return QColor();
    }
}

} // namespace

TabCalibAuto::TabCalibAuto(FlukeHandler *handler, QWidget *parent)
    : Tab(tr("Автоматическая градуировка"), 18, parent), flukeHandler(handler)
{
    // %1 is the text and %2 the colour. One two-argument arg() call fills both, so a "%2" inside a
    // message is not taken for the placeholder.
    lineFormat = QStringLiteral("<p style=\"color:%2;\">%1</p>");
    // Indexed by the type given to addInfoText(): a finished run is logged with 2 and a failed or
    // interrupted one with 1.
    typeColours[0] = QStringLiteral("black");
    typeColours[1] = QStringLiteral("red");
    typeColours[2] = QStringLiteral("blue");
    typeColours[3] = QStringLiteral("green");

    progressBar = new QProgressBar(contentWidget());
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    setLayoutTarget(contentWidget());
    addWidget(progressBar);

    leftPanel = new QWidget(contentWidget());
    grid = new QGridLayout(leftPanel);
    grid->setContentsMargins(0, 0, 0, 0);
    logPanel = new QWidget(contentWidget());
    auto *logGrid = new QGridLayout(logPanel);
    logGrid->setContentsMargins(0, 0, 0, 0);
    log = new QTextBrowser(logPanel);
    log->setReadOnly(true);
    log->clear();
    logGrid->addWidget(log, 0, 0);

    modeField = new PrField(flukeHandler->prAutoCalibMode, leftPanel, 1);
    modeField->setFont(FontHandler::instance().headerFont);
    modeField->setAutoFillBackground(true);
    grid->addWidget(modeField, 0, 0);
    connect(modeField, &PrField::changed, this, &TabCalibAuto::onAutoCalibModeChange);
    connect(modeField, &PrField::changed, flukeHandler, &FlukeHandler::onParameterChange);

    static const char *const captions[5] = {"НАВУ воспроизведение", "Fluke измерение", "Fluke СКО",
                                            "Fluke дрейф", "Fluke допуск"};
    // The id is also the index in `displays`, which display() and applyVisibility() rely on, so
    // the order of the captions matters.
    for (int id = 0; id < 5; ++id) {
        auto *display = new DisplayVrValue(tr(captions[id]), id, leftPanel);
        grid->addWidget(display, id + 1, 0);
        displays.append(display);
    }

    // All buttons are made once and stay in the grid; updateModeButtons() later shows those that
    // suit the mode.
    for (const Procedure &p : kProcedures)
        addProcedureButton(tr(p.text), p.id);
    addProcedureButton(tr("Остановить градуировку"), 0);
    // Takes up the spare height, which keeps the settings below it at the bottom of the column.
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding), grid->rowCount(), 0);

    offsetLabel = new QLabel(leftPanel);
    grid->addWidget(offsetLabel, grid->rowCount(), 0);
    calibrationField = addSettingField(flukeHandler->prActiveCalib);
    checkField = addSettingField(flukeHandler->prActiveCheck);
    // The background has to be filled for the red palette set by onSpecModeChange() to show.
    for (PrField *f : {calibrationField, checkField}) {
        f->setAutoFillBackground(true);
        connect(f, &PrField::changed, this, &TabCalibAuto::onSpecModeChange);
    }
    referenceField = addSettingField(flukeHandler->prThermoEtalon);
    connectionField = addSettingField(flukeHandler->prDeviceNavu7700Mode);
    // These two also decide which other fields and buttons are visible, so the page is arranged
    // anew after the handler has taken the change.
    for (PrField *f : {referenceField, connectionField}) {
        connect(f, &PrField::changed, flukeHandler, &FlukeHandler::onParameterChange);
        connect(f, &PrField::changed, this, &TabCalibAuto::onAutoCalibModeChange);
    }
    portField = addSettingField(flukeHandler->prDeviceNavu7700Port);
    addressField = addSettingField(flukeHandler->prDeviceNavu7700TcpIp);
    delayField = addSettingField(flukeHandler->prFlukeMeasurePause);
    delayField->setLabelSuffix(tr("с"));
    for (PrField *f : {portField, addressField, delayField})
        connect(f, &PrField::changed, flukeHandler, &FlukeHandler::onParameterChange);

    // The column is taller than a 768-pixel screen leaves it: it scrolls.
    leftScroll = new QScrollArea(contentWidget());
    // Lets the panel follow the width of the scroll area instead of keeping its own size.
    leftScroll->setWidgetResizable(true);
    leftScroll->setFrameShape(QFrame::NoFrame);
    // Without a horizontal bar a column that is too narrow would be cut off, so updateView() sets
    // a minimum width.
    leftScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    leftScroll->setWidget(leftPanel);
    setLayoutTarget(contentWidget());
    addSplitter(leftScroll, logPanel, 1, 3);

    // Has to be filled before setRunning(), which rewords the buttons through updateModeButtons().
    // Each pair holds the calibration word first and the thermal correction word second.
    wordPairs = {{tr("градуировки"), tr("термокоррекции")}, {tr("градуировка"), tr("термокоррекция")}};
    setRunning(false, 0);

    connect(flukeHandler, &FlukeHandler::signalFilish, this, &TabCalibAuto::onFlukeActionFinish);
    connect(flukeHandler, &FlukeHandler::signalProgress, this, &TabCalibAuto::onFlukeProgress);
    // addInfoText() has two overloads; this picks the one that takes the line's type.
    connect(flukeHandler, &FlukeHandler::signalDisplayText, this,
            QOverload<QString, uchar>::of(&TabCalibAuto::addInfoText));
    connect(flukeHandler, &FlukeHandler::signalMessage, this, &TabCalibAuto::onMessage);
    connect(flukeHandler, &FlukeHandler::signalCustomAction, this, &TabCalibAuto::onHandleCustomAction);
    connect(flukeHandler, &FlukeHandler::signalPutDisplay, this, &TabCalibAuto::onPutDisplayValue);
    connect(flukeHandler, &FlukeHandler::signalUpdateUnits, this, &TabCalibAuto::onUpdateDisplayUnits);

    onAutoCalibModeChange();
    // Showing the settings changes none of them.
    const bool changed = flukeHandler->settingsChanged.load();
    // Called here for the two palettes, but it runs the handler's onParameterChange() as well.
    // That is why settingsChanged is saved before and put back after.
    onSpecModeChange();
    flukeHandler->settingsChanged.store(changed);
}

PrField *TabCalibAuto::addSettingField(HParameter *p)
{
    auto *field = new PrField(p, leftPanel, 1);
    // rowCount() is the row after the last one used, so fields appear in the order of the calls.
    grid->addWidget(field, grid->rowCount(), 0);
    return field;
}

void TabCalibAuto::addProcedureButton(const QString &text, uchar id)
{
    // The id travels with the button, and onButtonPressed() reads it from the sender.
    auto *button = new HButton(text, id, leftPanel);
    connect(button, &QPushButton::clicked, this, &TabCalibAuto::onButtonPressed);
    grid->addWidget(button, grid->rowCount(), 0);
    buttons.append(button);
}

DisplayVrValue *TabCalibAuto::display(int id) const
{
    // Null for an id out of range, which lets onPutDisplayValue() ignore a key that has no
    // display.
    return id >= 0 && id < displays.size() ? displays.at(id) : nullptr;
}

QList<PrField *> TabCalibAuto::settingFields() const
{
    // The fields locked during a run. A setting left out of this list could be edited while the
    // run uses it.
    return {modeField,      delayField,      calibrationField, checkField,
            referenceField, connectionField, portField,        addressField};
}

// True for modes 1 to 3, which use the thermal correction wording; modes 0 and 4 are calibration.
bool TabCalibAuto::thermoMode() const
{
    const int mode = flukeHandler->prAutoCalibMode->value();
    return mode >= 1 && mode <= 3;
}

QString TabCalibAuto::toThermoWords(QString text) const
{
    // Replaces every occurrence and is case-sensitive. The pairs are different endings of one
    // word, so a new ending in a text needs a pair of its own.
    for (const auto &pair : wordPairs)
        text.replace(pair.first, pair.second);
    return text;
}

void TabCalibAuto::updateView()
{
    for (HButton *b : qAsConst(buttons))
        fitButtonToText(b);
    // The first button's text stands for the column: a text 300 pixels wide gives a minimum of
    // 315.
    if (!buttons.isEmpty())
        leftPanel->setMinimumWidth(
            QFontMetrics(buttons.first()->font()).horizontalAdvance(buttons.first()->text()) + 15);
    // Room for the column and its scroll bar, so nothing of it hides under the bar.
    leftScroll->setMinimumWidth(leftPanel->minimumSizeHint().expandedTo(leftPanel->minimumSize()).width() +
                                leftScroll->verticalScrollBar()->sizeHint().width());
}

// The ids of the buttons to show. The branches are tested in order, so a run hides everything but
// the stop button whatever the mode.
QSet<uchar> TabCalibAuto::enabledKeys() const
{
    QSet<uchar> keys;
    const int mode = flukeHandler->prAutoCalibMode->value();
    if (running) {
        keys.insert(0);
    } else if (mode >= 1 && mode <= 3 && flukeHandler->prThermoEtalon->value() == 1) {
        // Ids 26 to 31 need both a mode from 1 to 3 and reference value 1. With another reference
        // those modes fall to the last branch and show 1 to 9 and 33.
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
    // Decides the direction in which the words on the buttons are exchanged.
    const bool calibrationLike = mode == 0 || mode == 4;
    const QSet<uchar> keys = enabledKeys();
    for (HButton *button : qAsConst(buttons)) {
        button->setVisible(keys.contains(button->id()));
        // In the thermal correction modes this button may still be visible, but it cannot be
        // pressed.
        if (button->id() == 7)
            button->setEnabled(calibrationLike);
        QString text = button->text();
        bool changed = false;
        for (const auto &pair : qAsConst(wordPairs)) {
            // The exchange works both ways on the text the button shows now, so repeated calls
            // change nothing. Going from mode 0 to 1 turns "градуировки" into "термокоррекции",
            // and going back restores it.
            const QString &from = calibrationLike ? pair.second : pair.first;
            const QString &to = calibrationLike ? pair.first : pair.second;
            if (text.contains(from)) {
                text.replace(from, to);
                changed = true;
            }
        }
        // Buttons that already carry the right word are not given a text again.
        if (changed)
            button->setText(text);
    }
    const QString offsets = flukeHandler->offsetsText();
    offsetLabel->setText(offsets);
    offsetLabel->setVisible(!offsets.isEmpty());
}

// Field visibility and display captions by the mode, the reference and its link.
void TabCalibAuto::applyVisibility()
{
    const bool thermo = thermoMode();
    // Reference value 1 means something only in modes 1 to 3, so it is ignored elsewhere even if
    // the parameter still holds it.
    const bool auxiliary = thermo && flukeHandler->prThermoEtalon->value() == 1;
    const bool usb = flukeHandler->prDeviceNavu7700Mode->value() == 1;
    calibrationField->setVisible(!thermo);
    checkField->setVisible(!thermo);
    referenceField->setVisible(thermo);
    connectionField->setVisible(auxiliary);
    // The handler updates its ports before the field is refreshed, so the field is drawn from the
    // new state just before it is shown.
    if (auxiliary && usb) {
        flukeHandler->updatePorts();
        portField->refresh();
    }
    // With the auxiliary reference exactly one of port and address is visible, and without it
    // neither is.
    portField->setVisible(auxiliary && usb);
    addressField->setVisible(auxiliary && !usb);
    static const char *const fluke[4] = {"Fluke измерение", "Fluke СКО", "Fluke дрейф", "Fluke допуск"};
    static const char *const aux[4] = {"Вспомогательный НАВУ измерение", "Вспомогательный НАВУ СКО",
                                       "Вспомогательный НАВУ дрейф", "Вспомогательный НАВУ допуск"};
    // Display 0 keeps its caption. The others take entry id - 1, so display 1 gets the first text.
    for (int id = 1; id < 5; ++id)
        displays.at(id)->setCaption(tr(auxiliary ? aux[id - 1] : fluke[id - 1]));
}

// The one place that switches between idle and running; buttonId matters only when a run starts.
void TabCalibAuto::setRunning(bool on, uchar buttonId)
{
    // Set first, because enabledKeys() and through it updateModeButtons() read it.
    running = on;
    for (DisplayVrValue *d : qAsConst(displays)) {
        // Visible only during a run, and not for button 32. Display 0 is hidden in either state.
        d->setVisible(on && buttonId != 32 && d->id() != 0);
        // Clears the reading of the previous run, so that it is not mistaken for a new one.
        d->setValue(NAN);
    }
    updateModeButtons();
    for (PrField *f : settingFields())
        f->setEnabled(!on);
    applyVisibility();
    progressBar->setVisible(on);
    // The bar starts from 0 at the next run, whatever the last one reached.
    progressBar->setValue(0);
}

void TabCalibAuto::onAutoCalibModeChange()
{
    updateModeButtons();
    // Changing the mode must not unlock the fields while a run is going on.
    for (PrField *f : settingFields())
        f->setEnabled(!running);
    applyVisibility();
    const QColor colour = modeColour(flukeHandler->prAutoCalibMode->value());
    // Lightened by half so that the field's text stays readable on it. An invalid colour brings
    // back the page's palette, which also removes the colour of the mode before.
    modeField->setPalette(colour.isValid() ? QPalette(colour.lighter(150)) : palette());
}

void TabCalibAuto::onSpecModeChange()
{
    flukeHandler->onParameterChange();
    // Red marks a choice that is switched off (value 0). In modes 0 and 4 a run needs at least one
    // of the two.
    calibrationField->setPalette(flukeHandler->prActiveCalib->value() != 0 ? leftPanel->palette()
                                                                           : QPalette(Qt::red));
    checkField->setPalette(flukeHandler->prActiveCheck->value() != 0 ? leftPanel->palette()
                                                                     : QPalette(Qt::red));
}

void TabCalibAuto::setCalibrationMode(bool on)
{
    // This only asks for the stop: `running` stays true until the handler reports the finish, even
    // though the page is disabled at once.
    if (!on && running)
        flukeHandler->stopRequested.store(true);
    setEnabled(on);
}

void TabCalibAuto::requestStop()
{
    // Does nothing while idle, so that no stop request is left behind from here.
    if (running)
        flukeHandler->stopRequested.store(true);
}

void TabCalibAuto::onButtonPressed()
{
    // Null when the slot was not called through a button's signal.
    auto *button = qobject_cast<HButton *>(sender());
    if (!button)
        return;
    const uchar key = button->id();
    FlukeHandler *h = flukeHandler;
    // The buttons stay as they are after this; onFlukeActionFinish() brings the page back once the
    // run has really ended.
    if (key == 0) {
        h->stopRequested.store(true);
        return;
    }
    const Procedure *p = procedureOf(key);
    if (!p)
        return;
    // Defaults for a full run. They are replaced from the row's flags below, but remain if the
    // check of the modes returns early.
    h->useR500.store(true);
    h->useR2000.store(true);
    h->useR4000.store(true);
    h->simplified.store(false);
    const int mode = h->prAutoCalibMode->value();
    // The calibration modes need something to do.
    if ((mode == 0 || mode == 4) && !h->isCalibrationOn() && !h->isCheckOn()) {
        UserMessage::show(tr("Градуировка или проверка точек должны быть выбраны для запуска!"));
        return;
    }
    QString startText = tr(p->startText);
    runCaption = tr(p->caption);
    // The options are stored before the action is requested, because the run may read them as soon
    // as it starts. "0011", for example, leaves useR4000 and simplified on.
    h->useR500.store(p->flags[0] == '1');
    h->useR2000.store(p->flags[1] == '1');
    h->useR4000.store(p->flags[2] == '1');
    h->simplified.store(p->flags[3] == '1');
    // The table holds calibration wording only, so the start text is reworded and the caption gets
    // an addition.
    if (thermoMode()) {
        startText = toThermoWords(startText);
        runCaption += tr(" термокоррекция");
    }
    // A request refused while another still runs starts nothing: the page stays idle.
    if (!h->requestAction(p->kind))
        return;
    // Cleared only once the request is accepted, so the log of the last run survives a refused
    // start.
    log->clear();
    setRunning(true, key);
    addInfoText(startText, 0);
    addInfoText(tr("АРМ НАВУ-7700 v%1").arg(MainWindow::versionText()), 0);
}

void TabCalibAuto::onFlukeActionFinish(uchar action, uchar result)
{
    QString text = finishText(action);
    // A kind this page has no text for leaves its state and its log untouched.
    if (text.isEmpty())
        return;
    setRunning(false, 0);
    // The mode field was locked during the run, so this page has not changed the mode since the
    // start and the wording matches the start line.
    if (thermoMode())
        text = toThermoWords(text);
    QString word;
    // Red unless a case below says otherwise. Results 0, 4 and 5 count as completed and turn the
    // line blue; 2, 3 and unknown results stay red.
    uchar type = 1;
    switch (result) {
    case 0:
        word = tr("успешно завершена");
        type = 2;
        break;
    case 2:
        word = tr("не завершена");
        break;
    case 3:
        word = tr("прервана");
        break;
    case 4: {
        // The file the store named: this program's own one when the shared one took them not.
        const QString path = flukeHandler->recordsWaitingPath();
        // When the handler names no path, the shared file is shown instead.
        word = tr("завершена; записи калибровки сохранены в файле %1 и будут записаны в базу данных, когда "
                  "она станет доступна")
                   .arg(path.isEmpty() ? QDir::toNativeSeparators(PendingCalibRecords::filePath()) : path);
        type = 2;
        break;
    }
    case 5:
        // Unlike result 4, the records are in no file yet and exist in the running program alone.
        word = tr("завершена; записи калибровки ожидают в программе: файл %1 занят другой программой. Они "
                  "будут сохранены в нём и записаны в базу данных, как только это станет возможно")
                   .arg(QDir::toNativeSeparators(PendingCalibRecords::filePath()));
        type = 2;
        break;
    default:
        word = tr("завершена с ошибкой");
        break;
    }
    addInfoText(text.arg(word), type);
}

void TabCalibAuto::onFlukeProgress(uchar value)
{
    // QProgressBar ignores a value outside its range, so anything above 100 leaves the bar where
    // it was.
    progressBar->setValue(value);
}

void TabCalibAuto::addInfoText(QString text, uchar type)
{
    QString line = text;
    // Type 3 lines are logged without the time.
    if (type != 3)
        line = QTime::currentTime().toString(Qt::TextDate) + QStringLiteral(": ") + text;
    // A type beyond the four colours falls back to black instead of reading past the array.
    const QString colour = type < 4 ? typeColours[type] : typeColours[0];
    // The text goes in as written: markup in a message must not change the log.
    log->append(lineFormat.arg(line.toHtmlEscaped(), colour));
    // Keeps the newest line in view.
    if (QScrollBar *bar = log->verticalScrollBar())
        bar->setValue(bar->maximum());
}

void TabCalibAuto::addInfoText(QString text)
{
    addInfoText(text, 0);
}

void TabCalibAuto::onMessage(QString text)
{
    // A box open already (a held database told meanwhile) is answered first: without a window
    // manager a second one would lie over it. A prompt the run no longer waits for is dropped.
    if (QApplication::activeModalWidget()) {
        // Tries again after a short delay, at least 10 ms, so that it does not spin while the
        // other box is open. Passing `this` as the context drops the retry if the page is
        // destroyed.
        QTimer::singleShot(qMax(10, Timing::ms(100)), this, [this, text] {
            if (flukeHandler->waitingForUser.load() && !flukeHandler->stopRequested.load())
                onMessage(text);
        });
        return;
    }
    HMessageBox box;
    box.setText(text);
    box.addButton(tr("Далее"), QMessageBox::AcceptRole);
    ConfirmedOnly confirmedOnly;
    box.installEventFilter(&confirmedOnly);
    // Runs an event loop of its own, so the page goes on receiving the handler's signals while the
    // box is open.
    box.exec();
    // Cleared whichever way the box was closed, because the run waits for this flag.
    flukeHandler->waitingForUser.store(false);
}

// Shows the dialog for the code and turns a refusal into a stop request. An unknown code shows
// nothing and simply lets the run go on.
void TabCalibAuto::onHandleCustomAction(uchar code)
{
    FlukeHandler *h = flukeHandler;
    bool stop = false;
    switch (code) {
    case 0: {
        DialogParameterEdit dialog(tr("Введите значение опорного резистора для градуировки тока, %1")
                                       .arg(globalText(&GlobalTexts::unitOhm, QStringLiteral("Ом"))),
                                   h->prFlukeCurrentReffR);
        // Connected before the dialog opens, so a value edited in it reaches the handler at once.
        connect(dialog.field(), &PrField::changed, h, &FlukeHandler::onParameterChange);
        stop = dialog.exec() != QDialog::Accepted;
        break;
    }
    // Cases 1 to 3 differ in the dialog alone. Each works on the handler directly, and any end but
    // acceptance stops the run.
    case 1: {
        DialogCalibAutoMeasMv dialog(h);
        stop = dialog.exec() != QDialog::Accepted;
        break;
    }
    case 2: {
        DialogCalibAutoMeasR dialog(h);
        stop = dialog.exec() != QDialog::Accepted;
        break;
    }
    case 3: {
        DialogCalibAutoMeasMa dialog(h);
        stop = dialog.exec() != QDialog::Accepted;
        break;
    }
    case 4: {
        QMessageBox box;
        box.setText(tr("Смещение сопротивлений превышает допустимый предел! Рекомендуется выполнить ручную "
                       "установку смещения!"));
        // Kept to tell the pressed button apart after exec(), since both buttons merely close the
        // box.
        QPushButton *go = box.addButton(tr("Продолжить"), QMessageBox::AcceptRole);
        box.addButton(tr("Прервать"), QMessageBox::RejectRole);
        box.exec();
        // Escape closes the box without a button pressed: that stops too.
        stop = box.clickedButton() != go;
        break;
    }
    default:
        break;
    }
    // The stop has to be stored before waitingForUser is cleared: otherwise the released run could
    // take its next step before it sees the request.
    if (stop)
        h->stopRequested.store(true);
    h->waitingForUser.store(false);
}

void TabCalibAuto::onPutDisplayValue(uchar key, double value)
{
    // A key without a display is ignored.
    if (DisplayVrValue *d = display(key))
        d->setValue(value);
}

void TabCalibAuto::onUpdateDisplayUnits()
{
    const QString units = flukeHandler->unitsText();
    // The units belong to the measured values, so display 0 is passed over.
    for (DisplayVrValue *d : qAsConst(displays))
        if (d->id() != 0)
            d->setUnits(units);
}
