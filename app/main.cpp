#include "app/HTextLog.h"
#include "app/MainWindow.h"
#include "calibration/TabCalibration.h"
#include "device/ArchiveHandler.h"
#include "device/HartResender.h"
#include "device/ModelArchive.h"
#include "device/TabArchive.h"
#include "device/TabHart.h"
#include "framework/QtTranslations.h"
#include "framework/ScreenLocker.h"
#include "framework/StartOptions.h"
#include "framework/TerminationGuard.h"
#include "framework/TerminationSignal.h"
#include "framework/UserMessage.h"
#include "graduation/GraduationLayer.h"
#include "verification/TabVerification.h"

#include <QApplication>

#include <csignal>

int main(int argc, char *argv[])
{
    // A write past the file-size limit then fails and is reported, instead of ending the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // A terminate request closes the window as its close button does (settings saved, the
    // calibrator's exchange ended), instead of ending the program where it stands.
    TerminationSignal::catchEarly();
    // Nothing here draws with OpenGL; without this, Qt's X11 platform would load the OpenGL
    // libraries (a software renderer where there is no GPU) for nothing. A user's choice stays.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    int result = 0;
    {
        QApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("ARM_NAVU"));
        QCoreApplication::setApplicationVersion(MainWindow::versionText());
        QtTranslations::install(&app);
        StartOptions::instance().parse();
        TabVerification::registerInMainWindow();
        TabCalibration::registerInMainWindow();
        GraduationLayer::registerInMainWindow();
        MainWindow::setStageHook(MainWindow::StageArchiveWorker,
                                 [](MainWindow *w) { ArchiveHandler::create(w); });
        MainWindow::setStageHook(MainWindow::StageArchiveModel,
                                 [](MainWindow *w) { ModelArchive::create(w); });
        MainWindow::setStageHook(MainWindow::StageArchiveStart, [](MainWindow *) {
            ArchiveHandler *archive = ArchiveHandler::instance();
            QObject::connect(archive, &ArchiveHandler::signalLockScreen, ScreenLocker::instance(),
                             &ScreenLocker::setLocked);
            archive->start();
        });
        MainWindow::setPageFactory(MainWindow::PageArchive,
                                   [](QWidget *parent) -> Tab * { return new TabArchive(parent); });
        MainWindow::setStageHook(MainWindow::StageHartBridge, [](MainWindow *w) { HartResender::create(w); });
        MainWindow::setPageFactory(MainWindow::PageHart, [](QWidget *parent) -> Tab * {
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
        });
        MainWindow::endOnTerminateRequest(&app);
        MainWindow window;
        window.show();
        result = app.exec();
        UserMessage::sayUnshown();
    }
    TerminationGuard::finished();
    return result;
}
