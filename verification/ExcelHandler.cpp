/*
 * Fills an xlsx template with the data of a verification or calibration and saves it as a
 * protocol, in a thread of its own while an overlay shows the progress and offers to cancel.
 * start() asks for a name, startRun() copies the data and starts the thread, onHandle() does the
 * work there, and onFinish() reports the outcome back in the handler's thread. A non-null thread
 * pointer marks a run from startRun() until onFinish(), and a second run is refused meanwhile. The
 * worker reads the kind, data and paths set before its start; a cancel reaches it only through
 * abortRequested, which it tests between rows.
 */
#include "verification/ExcelHandler.h"

#include "app/MainWindow.h"
#include "framework/Configurator.h"
#include "framework/DialogNamePick.h"
#include "framework/FileErrorText.h"
#include "framework/GlobalTexts.h"
#include "framework/HMessageBox.h"
#include "framework/ScreenLocker.h"
#include "framework/Timing.h"
#include "framework/UserMessage.h"
#include "verification/CalProtocolFiller.h"
#include "verification/ModelProtocols.h"
#include "verification/ProtocolCursors.h"
#include "verification/VrProtocolFiller.h"
#include "xlsx/Document.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QThread>

#include <unistd.h>

namespace {

ExcelHandler *g_instance = nullptr;

// The part of each template sheet that is searched for markers; the row count is also a sheet's
// share of the progress.
constexpr int kRows = 999;
constexpr int kColumns = 99;

// The rows of the scan window that hold cells, and the columns of those cells: the fillers leave
// empty places alone, so only those are visited. A row's columns are taken before it is filled,
// and the next row after, as a list marker adds rows below its own.
class RowScan {
public:
    explicit RowScan(const QXlsx::Document &doc)
        : m_sheet(doc.currentWorksheet()), m_inserted(m_sheet ? m_sheet->insertedRowCount() : 0)
    {
    }
    void start() { m_next = m_sheet ? m_sheet->nextRowWithCells(1) : 0; }
    // The window is the template's rows 1 .. 999 wherever the rows a list marker copies have
    // pushed them, and those copies.
    int lastRow() const
    {
        // If a list marker has added 20 rows since the scan was constructed, the window ends at
        // row 1019. Rows inserted earlier are not counted, as they were there when m_inserted was
        // taken.
        const int added = m_sheet ? m_sheet->insertedRowCount() - m_inserted : 0;
        return qMin(kRows + added, QXlsx::CellReference::MaxRow);
    }
    // The columns of row r when it has cells; false for an empty row.
    bool columns(int r, QVector<int> *out)
    {
        // Without a worksheet m_next stays 0 and the callers count from row 1, so the null pointer
        // is not reached here.
        if (r != m_next)
            return false;
        m_sheet->rowColumns(r, kColumns, out);
        return true;
    }
    void rowDone(int r)
    {
        if (r == m_next)
            m_next = m_sheet->nextRowWithCells(r + 1);
    }

private:
    const QXlsx::Worksheet *m_sheet;
    const int m_inserted; // rows the sheet had been given before the scan
    int m_next = 0;
};

// The longest file name in bytes that the file system of the folder takes, asked of the folder or of
// the nearest folder above it that exists (the protocols folder is made by the first save).
long fileNameLimit(const QString &folder)
{
    QString path = QDir::cleanPath(QDir(folder).absolutePath());
    // Cuts off one folder per turn: for /data/protocols/calib with only /data existing,
    // /data/protocols is tried and then /data. The loop stops when the only slash left is the
    // leading one.
    while (!QFileInfo::exists(path) && path.lastIndexOf(QLatin1Char('/')) > 0)
        path.truncate(path.lastIndexOf(QLatin1Char('/')));
    // pathconf() gives -1 on an error or when there is no limit; 255 is then assumed.
    const long limit = pathconf(QFile::encodeName(path).constData(), _PC_NAME_MAX);
    return limit > 0 ? limit : 255;
}

} // namespace

ExcelHandler::ExcelHandler(QObject *parent) : QObject(parent)
{
    overlay = new ScreenLocker(MainWindow::instance());
    overlay->hide();
    overlay->setMaxPorgress(100);
    overlay->setText(tr("Идет формирование протокола..."));
    if (ScreenLocker *main = ScreenLocker::instance())
        connect(main, &ScreenLocker::signalResize, this, &ExcelHandler::onResize);
    connect(overlay, &ScreenLocker::signalStop, this, &ExcelHandler::onLockStop);
    // The signal is emitted in the worker thread while the overlay lives in another, so the
    // automatic connection queues it and the widget is touched only in its own thread.
    connect(this, &ExcelHandler::signalLockProgress, overlay, &ScreenLocker::setProgress);
}

ExcelHandler::~ExcelHandler()
{
    // A thread is never destroyed while it runs: cancel the run and wait for it.
    if (thread) {
        // The flag is tested between rows but not during a save, so this wait can last until a
        // save that has begun is over.
        abortRequested = true;
        thread->wait();
    }
    if (g_instance == this)
        g_instance = nullptr;
    // With a main window the overlay is its child and is deleted by it; only an overlay without a
    // parent is deleted here.
    if (!overlay->parent())
        delete overlay;
}

void ExcelHandler::create(QObject *parent)
{
    if (!g_instance)
        g_instance = new ExcelHandler(parent);
}

ExcelHandler *ExcelHandler::instance()
{
    return g_instance;
}

QString ExcelHandler::protocolDirectory(int protocolKind) const
{
    const QString folder = Configurator::instance() ? Configurator::instance()->protocolsFolder() : QString();
    return protocolKind == 1 ? folder + QStringLiteral("calib/") : folder;
}

// The folder depends on the member "kind", so that must be set before a path or a name is checked.
// The suffix test is case-sensitive: a name ending in .XLSX gets .xlsx added.
QString ExcelHandler::protocolFilePath(const QString &protocolName) const
{
    QString file = Configurator::encodeFileName(protocolName);
    if (!file.endsWith(QLatin1String(".xlsx")))
        file += QStringLiteral(".xlsx");
    return protocolDirectory(kind) + file;
}

QString ExcelHandler::defaultProtocolName() const
{
    if (kind == 1) {
        const CalProtocolData cal = m_calSource ? m_calSource() : CalProtocolData();
        return QStringLiteral("Протокол поверки на НАВУ-7700 ") + cal.serial + QStringLiteral(" инд ") +
               (cal.accuracyIndex == 0 ? QStringLiteral("A") : QStringLiteral("B")) + QLatin1Char(' ') +
               (cal.date.isValid() ? cal.date.toString(QStringLiteral("yyyy.MM.dd")) : QStringLiteral("-"));
    }
    const VrProtocolData data = m_source ? m_source() : vrProtocolFromModels();
    QString text = data.protocolType + QStringLiteral(" - ") + data.protocolNumber + QLatin1Char(' ');
    // The text has at least the " - " in it, so the first character exists even when the protocol
    // type is empty.
    text[0] = text[0].toUpper();
    return text + data.deviceType + QLatin1Char(' ') + data.deviceName + QLatin1Char(' ') +
           data.deviceSerial + QLatin1Char(' ') + data.protocolDate;
}

QString ExcelHandler::nameError(const QString &protocolName) const
{
    if (protocolName.isEmpty())
        return tr("Имя протокола некорректно!");
    // A file whose name begins with a dot is hidden: the protocol list would never show it.
    if (protocolName.startsWith(QLatin1Char('.')))
        return tr("Имя протокола не может начинаться с точки!");
    const QString fileName = QFileInfo(protocolFilePath(protocolName)).fileName();
    // The limit is in bytes, not characters, and applies to the encoded name with its suffix. In
    // UTF-8 a Cyrillic letter takes two bytes, so under a limit of 255 about 125 of them fit
    // beside ".xlsx".
    if (QFile::encodeName(fileName).size() > fileNameLimit(protocolDirectory(kind)))
        return tr("Имя протокола слишком длинное! Сократите имя.");
    return QString();
}

QString ExcelHandler::resultMessage(int code, const QString &folder, const QString &templatePath,
                                    const QString &protocolPath, const QString &reason)
{
    const QString prefix = tr("Ошибка!: ");
    // Success and cancel have no case of their own: they give an empty text, and onFinish() then
    // shows nothing.
    switch (code) {
    case ResultNoTemplate: {
        // Which file was looked for: the user can put it there or choose another.
        QString text = prefix + tr("Шаблон протокола не найден!");
        if (!templatePath.isEmpty())
            text += QStringLiteral("\n") + QDir::toNativeSeparators(templatePath);
        return text;
    }
    case ResultWriteError: {
        // The message opens with its own "Ошибка": the prefix would say it twice.
        QString text = tr("Ошибка при записи протокола! Проверьте свободное место и доступ на запись "
                          "для директории протоколов: \"%1\"!")
                           .arg(folder);
        // The two-argument arg() replaces both places in one step, so a "%2" inside the path is
        // not taken for a placeholder.
        if (!protocolPath.isEmpty() || !reason.isEmpty())
            text += QStringLiteral("\n%1: %2").arg(QDir::toNativeSeparators(protocolPath), reason);
        return text;
    }
    case ResultBadTemplate: {
        QString text = prefix + tr("Шаблон протокола не читается: \"%1\"!").arg(templatePath);
        if (!reason.isEmpty())
            text += QStringLiteral("\n") + reason;
        return text;
    }
    default:
        return QString();
    }
}

// Repeats the dialog until a usable name is given or the dialog is cancelled. The last text typed
// becomes the next proposal, so a refused name can be corrected instead of retyped. The member
// "name" changes only on success.
bool ExcelHandler::askName()
{
    QString proposal = defaultProtocolName();
    for (;;) {
        DialogNamePick dialog(tr("Выбор имени протокола"), proposal, 255);
        if (dialog.exec() != 1)
            return false;
        proposal = dialog.name();
        const QString error = nameError(proposal);
        if (!error.isEmpty()) {
            UserMessage::show(error);
            continue;
        }
        // A free name ends the loop at once; an existing file needs a confirmation, and declining
        // it leads back to the dialog.
        if (!QFile::exists(protocolFilePath(proposal)))
            break;
        GlobalTexts *texts = GlobalTexts::instance();
        if (askToDrop(nullptr,
                      tr("Протокол с таким именем уже существует! Перезаписать протокол «%1»?").arg(proposal),
                      texts ? texts->strOverwrite : tr("Перезаписать"),
                      texts ? texts->strCancel : tr("Отмена")))
            break;
    }
    name = proposal;
    return true;
}

void ExcelHandler::start(int protocolKind)
{
    if (thread)
        return;
    // Set before the name is asked for, since the proposal, the length check and the test for an
    // existing file all depend on it. The guard above keeps it from changing under a running
    // worker.
    kind = protocolKind;
    if (!askName())
        return;
    startRun(protocolKind, name);
}

bool ExcelHandler::startRun(int protocolKind, const QString &protocolName)
{
    if (thread)
        return false;
    kind = protocolKind;
    name = protocolName;
    if (kind == 1) {
        m_calData = m_calSource ? m_calSource() : CalProtocolData();
        // A template given by the source is kept; otherwise the accuracy index chooses one.
        if (m_calData.templatePath.isEmpty())
            m_calData.templatePath = calibrationTemplatePath(m_calData.accuracyIndex);
        m_templatePath = m_calData.templatePath;
    } else {
        m_data = m_source ? m_source() : vrProtocolFromModels();
        m_templatePath = m_data.templatePath;
    }
    m_protocolPath = protocolFilePath(name);
    m_writeReason.clear();

    overlay->setLocked(true);
    overlay->setLockerMode(1);
    overlay->raise();
    // Must be reset before the thread starts, or an earlier cancel would end this run after its
    // first row. With -1 as the last progress, the first value of 0 is reported too.
    abortRequested = false;
    lastProgress = -1;

    thread = new QThread(this);
    // The handler lives in the thread that created it, while started() is emitted in the new one:
    // only a direct connection makes onHandle() run there. finished() is queued for the opposite
    // reason, to bring onFinish() back.
    connect(thread, &QThread::started, this, &ExcelHandler::onHandle, Qt::DirectConnection);
    connect(thread, &QThread::finished, this, &ExcelHandler::onFinish, Qt::QueuedConnection);
    thread->start(QThread::NormalPriority);
    return true;
}

// Cancels the run and waits for it, at most the given time after scaling. True means that the
// thread has ended or none was there; after a wait the thread pointer is still set until the
// queued onFinish() has run, so startRun() refuses until then.
bool ExcelHandler::finishRun(int timeoutMs)
{
    if (!thread)
        return true;
    abortRequested = true;
    if (thread->wait(static_cast<unsigned long>(Timing::ms(timeoutMs))))
        return true;
    qWarning("The protocol writer is still saving after %d ms", timeoutMs);
    return false;
}

void ExcelHandler::resizeLocker()
{
    if (MainWindow *w = MainWindow::instance())
        overlay->resize(w->rect().size());
}

void ExcelHandler::onResize()
{
    if (ScreenLocker *main = ScreenLocker::instance())
        overlay->resize(main->rect().size());
}

void ExcelHandler::onLockStop()
{
    abortRequested = true;
}

// Runs in the worker thread. The cursors live for one run only, so every run counts its points
// from the start.
void ExcelHandler::onHandle()
{
    cursors = new ProtocolCursors(m_data.points.size());
    if (kind == 0) {
        result = runVerification();
    } else if (kind == 1) {
        CalProtocolFiller::initCursors(*cursors, m_calData);
        result = runCalibration();
    }
    delete cursors;
    cursors = nullptr;
    // The thread's default run() enters an event loop after started(); without quit() it would not
    // finish, and onFinish() would not be called.
    QThread::currentThread()->quit();
}

void ExcelHandler::onFinish()
{
    if (!thread)
        return;
    thread->deleteLater();
    thread = nullptr;
    overlay->setLocked(false);
    const QString text =
        resultMessage(result, protocolDirectory(kind), m_templatePath, m_protocolPath, m_writeReason);
    if (!text.isEmpty())
        UserMessage::post(text);
    // The list of verification protocols is reloaded whatever the result, while the calibration
    // folder is opened only after a successful save.
    if (kind == 0) {
        if (ModelProtocols *list = ModelProtocols::instance())
            list->reload();
    } else if (kind == 1 && result == ResultOk) {
        ModelProtocols::openPath(protocolDirectory(1));
    }
    // Emitted last, when the thread pointer is already cleared, so a receiver can start the next
    // run from its slot.
    emit signalFinished(result);
}

// The hooks hold the local filler by reference, which is valid because runProtocol() returns
// before the filler goes out of scope.
int ExcelHandler::runVerification()
{
    VrProtocolFiller filler(m_data, *cursors);
    Hooks hooks;
    hooks.start = [&filler](QXlsx::Document &doc) { filler.start(doc); };
    hooks.prepareSheet = [&filler](QXlsx::Document &doc, int index, const QString &sheet) {
        return filler.prepareVerificationSheet(doc, index, sheet);
    };
    hooks.firstPass = [&filler](QXlsx::Document &doc, int r, int c) {
        filler.fillVerificationText(doc, r, c);
    };
    hooks.secondPass = [&filler](QXlsx::Document &doc, int r, int c) {
        filler.fillVerificationValue(doc, r, c);
    };
    hooks.finish = [&filler](QXlsx::Document &doc) { filler.removeMarkedSheets(doc); };
    return runProtocol(hooks);
}

// The start, prepareSheet and finish hooks stay empty, and runProtocol() tests for that. The two
// passes are called without a test and must be set in every case.
int ExcelHandler::runCalibration()
{
    CalProtocolFiller filler(m_calData, *cursors);
    Hooks hooks;
    hooks.firstPass = [&filler](QXlsx::Document &doc, int r, int c) {
        filler.fillCalibrationHeader(doc, r, c);
    };
    hooks.secondPass = [&filler](QXlsx::Document &doc, int r, int c) {
        filler.fillCalibrationPoint(doc, r, c);
    };
    return runProtocol(hooks);
}

// Loads the template, fills it sheet by sheet in two passes and saves it. The template itself is
// not written to, and a cancel returns before the save, so no protocol file appears or changes.
int ExcelHandler::runProtocol(const Hooks &hooks)
{
    if (!QFile::exists(m_templatePath))
        return ResultNoTemplate;
    QXlsx::Document doc(m_templatePath);
    if (!doc.isLoaded()) {
        qWarning() << "protocol template:" << doc.errorString();
        m_writeReason = FileErrorText::of(doc.failure());
        return ResultBadTemplate;
    }
    if (hooks.start)
        hooks.start(doc);
    const QStringList names = doc.sheetNames();
    // Counting 1000 per sheet against 999 rows keeps the value below 100: the last row of a single
    // sheet gives 99900 / 1000 = 99. With no sheets the loop, and with it the division, is not
    // reached.
    const int denominator = names.size() * 1000;
    int done = 0;
    QVector<int> columns;
    // The index must keep matching the names taken above, so sheets marked for removal are removed
    // only by the finish hook, after the loop.
    for (int i = 0; i < names.size(); ++i) {
        doc.workbook()->setActiveSheet(i);
        if (hooks.prepareSheet && !hooks.prepareSheet(doc, i, names[i]))
            continue;
        RowScan scan(doc);
        scan.start();
        // lastRow() is asked again on each turn because the first pass may insert rows and so move
        // the end of the window.
        for (int r = 1; r <= scan.lastRow(); ++r) {
            if (scan.columns(r, &columns)) {
                for (const int c : qAsConst(columns))
                    hooks.firstPass(doc, r, c);
                scan.rowDone(r);
            }
            if (abortRequested)
                return ResultAborted;
            // Rows past 999 are counted as the last one: the progress stays within the sheet's share.
            const int p = (100 * (done + qMin(r, kRows))) / denominator;
            if (p != lastProgress) {
                lastProgress = p;
                emit signalLockProgress(p);
            }
            if (m_rowPauseUs > 0)
                QThread::usleep(static_cast<unsigned long>(Timing::us(m_rowPauseUs)));
        }
        done += kRows;
        // The same scan object is restarted rather than a new one made: its starting count of
        // inserted rows is kept, so the second pass also covers the rows that the first one added.
        scan.start();
        const int last = scan.lastRow();
        for (int r = 1; r <= last; ++r) {
            if (scan.columns(r, &columns)) {
                for (const int c : qAsConst(columns))
                    hooks.secondPass(doc, r, c);
                scan.rowDone(r);
            }
        }
        // A close of the window cancels here too, so that it never waits for a whole sheet.
        if (abortRequested)
            return ResultAborted;
    }
    if (hooks.finish)
        hooks.finish(doc);
    // The saved file opens on its first sheet instead of the last one filled. The count is tested
    // because the finish hook can remove sheets.
    if (doc.workbook()->sheetCount() > 0)
        doc.workbook()->setActiveSheet(0);

    const QString folder = protocolDirectory(kind);
    // mkpath(".") creates the folder together with its missing parents, as on the first save.
    if (!QDir(folder).exists() && !QDir(folder).mkpath(QStringLiteral("."))) {
        m_writeReason = tr("папка протоколов не создана");
        return ResultWriteError;
    }
    if (saveReplacing(doc, m_protocolPath))
        return ResultOk;
    qWarning() << "protocol:" << doc.errorString();
    m_writeReason = FileErrorText::of(doc.failure());
    return ResultWriteError;
}

bool ExcelHandler::saveReplacing(const QXlsx::Document &doc, const QString &path)
{
    // The xlsx layer writes a temporary file beside the old protocol and replaces it only once the
    // whole workbook is on the disk: a failed or cut-short save keeps the old protocol.
    return doc.saveAs(path);
}
