#include "program/ProgramLayers.h"

#include "app/HTextLog.h"
#include "app/MainWindow.h"
#include "calibration/TabCalibration.h"
#include "device/ArchiveHandler.h"
#include "device/HartResender.h"
#include "device/ModelArchive.h"
#include "device/TabArchive.h"
#include "device/TabHart.h"
#include "framework/ScreenLocker.h"
#include "graduation/GraduationLayer.h"
#include "verification/TabVerification.h"

namespace {

// The HART page with its log: the page hands its lines over by kind, the log colours them.
Tab *hartPage(QWidget *parent)
{
    auto *log = new HTextLog;
    auto *page = new TabHart(log, parent);
    QObject::connect(page, &TabHart::signalLogAppend, log, [log](int kind, const QString &line) {
        // The log's entries are HTML; a line is shown as it reads.
        const QString text = line.toHtmlEscaped();
        if (kind == TabHart::LogSent)
            log->appendSent(text);
        else if (kind == TabHart::LogReceived)
            log->appendReceived(text);
        else
            log->appendInfo(text);
    });
    QObject::connect(page, &TabHart::signalLogClear, log, &QTextEdit::clear);
    return page;
}

} // namespace

namespace ProgramLayers {

void registerInMainWindow()
{
    TabVerification::registerInMainWindow();
    TabCalibration::registerInMainWindow();
    GraduationLayer::registerInMainWindow();
    MainWindow::setStageHook(MainWindow::StageArchiveWorker,
                             [](MainWindow *w) { ArchiveHandler::create(w); });
    MainWindow::setStageHook(MainWindow::StageArchiveModel, [](MainWindow *w) { ModelArchive::create(w); });
    MainWindow::setStageHook(MainWindow::StageArchiveStart, [](MainWindow *) {
        ArchiveHandler *archive = ArchiveHandler::instance();
        QObject::connect(archive, &ArchiveHandler::signalLockScreen, ScreenLocker::instance(),
                         &ScreenLocker::setLocked);
        archive->start();
    });
    MainWindow::setPageFactory(MainWindow::PageArchive,
                               [](QWidget *parent) -> Tab * { return new TabArchive(parent); });
    // The bridge binds its link and starts the configurator only when HART mode starts.
    MainWindow::setStageHook(MainWindow::StageHartBridge, [](MainWindow *w) { HartResender::create(w); });
    MainWindow::setPageFactory(MainWindow::PageHart, hartPage);
}

} // namespace ProgramLayers
