/*
 * Hands the main window its archive stages, its archive and HART pages, and the verification,
 * calibration and graduation layers. The archive and HART objects are not created here but in the
 * stored lambdas, when the window invokes them, so this is called before building the window that
 * should use them.
 */
#pragma once

// The layers above the main window, registered as the program's main does, for tests that build
// the whole workstation in-process.

#include "app/HTextLog.h"
#include "app/MainWindow.h"
#include "calibration/TabCalibration.h"
#include "device/ArchiveHandler.h"
#include "device/ModelArchive.h"
#include "device/TabArchive.h"
#include "device/TabHart.h"
#include "framework/ScreenLocker.h"
#include "graduation/GraduationLayer.h"
#include "verification/TabVerification.h"

inline void registerProgramLayers()
{
    TabVerification::registerInMainWindow();
    TabCalibration::registerInMainWindow();
    GraduationLayer::registerInMainWindow();
    MainWindow::setStageHook(MainWindow::StageArchiveWorker,
                             [](MainWindow *w) { ArchiveHandler::create(w); });
    MainWindow::setStageHook(MainWindow::StageArchiveModel, [](MainWindow *w) { ModelArchive::create(w); });
    // Relies on the worker stage having created the handler. The lock signal is connected before
    // start(), so a request made as soon as the worker runs still reaches the screen locker.
    MainWindow::setStageHook(MainWindow::StageArchiveStart, [](MainWindow *) {
        ArchiveHandler *archive = ArchiveHandler::instance();
        QObject::connect(archive, &ArchiveHandler::signalLockScreen, ScreenLocker::instance(),
                         &ScreenLocker::setLocked);
        archive->start();
    });
    MainWindow::setPageFactory(MainWindow::PageArchive,
                               [](QWidget *parent) -> Tab * { return new TabArchive(parent); });
    MainWindow::setPageFactory(MainWindow::PageHart,
                               [](QWidget *parent) -> Tab * { return new TabHart(new HTextLog, parent); });
}
