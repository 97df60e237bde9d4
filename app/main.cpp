#include "app/HMenuBar.h"
#include "app/HTextLog.h"
#include "app/MainWindow.h"
#include "device/ArchiveHandler.h"
#include "device/HartResender.h"
#include "device/ModbusHandler.h"
#include "device/ModelArchive.h"
#include "device/TabArchive.h"
#include "device/TabHart.h"
#include "framework/Configurator.h"
#include "framework/HStatusBar.h"
#include "framework/ScreenLocker.h"
#include "framework/StartOptions.h"
#include "verification/ExcelHandler.h"
#include "verification/ModelProtocols.h"
#include "verification/ModelVrConfig.h"
#include "verification/ModelVrDevice.h"
#include "verification/ModelVrResult.h"
#include "verification/TabVerification.h"

#include <QApplication>
#include <QPointer>

namespace {

// How long closing waits for a protocol that is being written.
constexpr int kProtocolCloseWaitMs = 5000;

void takeArchiveCell(VrResultCell &cell, const ArchiveTransferCell &from)
{
    cell.value = from.value;
    cell.state = uchar(from.state);
    cell.unit = from.unit;
}

// A verification reading of the calibrator's archive as a stored point.
void addArchivePoint(const ArchiveTransferPoint &from)
{
    ModelVrResult *points = ModelVrResult::instance();
    if (!points)
        return;
    VrResultPoint p;
    p.reset();
    takeArchiveCell(p.cells[VrResultPoint::ColError], from.error);
    takeArchiveCell(p.cells[VrResultPoint::ColTolerance], from.errorLimit);
    takeArchiveCell(p.cells[VrResultPoint::ColEtalon], from.reference);
    takeArchiveCell(p.cells[VrResultPoint::ColSignal], from.signal);
    for (int c : {int(VrResultPoint::ColUncertainty), int(VrResultPoint::ColSdSignal),
                  int(VrResultPoint::ColSdEtalon)}) {
        VrResultCell &cell = p.cells[size_t(c)];
        cell.value = 0;
        cell.state = 0;
        cell.unit.clear();
    }
    p.evaluate();
    points->addPoint(p);
}

// The verification pages, models and the protocol writer in their places of the start.
void registerVerification()
{
    MainWindow::setStageHook(MainWindow::StageVerificationModels, [](MainWindow *w) {
        ModelVrConfig::create(w);
        ModelVrDevice::create(w);
        ModelVrResult::create(w);
        ModelVrDevice::instance()->attachDriver(ModbusHandler::instance());
        Configurator *conf = Configurator::instance();
        QPointer<ModelVrConfig> config(ModelVrConfig::instance());
        conf->setHook(Configurator::VerificationConfig, [config](ConfiguratorBackend *backend) {
            if (config)
                config->exchangeConf(backend);
        });
        conf->setHook(Configurator::VerificationDevice, ModelVrDevice::instance());
        HMenuBar::setVerificationViewFlags({[](int flag) {
                                                ModelVrConfig *c = ModelVrConfig::instance();
                                                if (!c)
                                                    return false;
                                                return flag == 0   ? c->showTemplateMarkers()
                                                       : flag == 1 ? c->showSdFields()
                                                                   : c->showUncertaintyField();
                                            },
                                            [](int flag, bool on) {
                                                ModelVrConfig *c = ModelVrConfig::instance();
                                                if (!c)
                                                    return;
                                                if (flag == 0)
                                                    c->setShowTemplateMarkers(on);
                                                else if (flag == 1)
                                                    c->setShowSdFields(on);
                                                else
                                                    c->setShowUncertaintyField(on);
                                            }});
        ModelArchive::setVerificationHooks({[]() {
                                                ModelVrDevice *d = ModelVrDevice::instance();
                                                return d && d->isRunning();
                                            },
                                            addArchivePoint,
                                            []() {
                                                if (MainWindow *m = MainWindow::instance())
                                                    m->showTab(9);
                                            }});
    });
    MainWindow::setStageHook(MainWindow::StageProtocolList, [](MainWindow *w) { ModelProtocols::create(w); });
    MainWindow::setStageHook(MainWindow::StageProtocolWriter, [](MainWindow *w) {
        ExcelHandler::create(w);
        QObject::connect(w, &MainWindow::signalResize, ExcelHandler::instance(), &ExcelHandler::onResize);
    });
    MainWindow::setStageHook(MainWindow::StageClosing, [](MainWindow *w) {
        ExcelHandler *writer = ExcelHandler::instance();
        if (writer && !writer->finishRun(kProtocolCloseWaitMs) && w->hStatusBar())
            w->hStatusBar()->showMessage(
                QObject::tr("Протокол ещё записывается: программа закроется после записи"));
    });
    MainWindow::setPageFactory(MainWindow::PageVerification,
                               [](QWidget *parent) -> Tab * { return new TabVerification(parent); });
    MainWindow::setSubPageHandler([](Tab *page, uchar tabId) {
        auto *verification = qobject_cast<TabVerification *>(page);
        return verification && verification->showSubTab(tabId);
    });
}

} // namespace

int main(int argc, char *argv[])
{
    int result = 0;
    {
        QApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("ARM_NAVU"));
        QCoreApplication::setApplicationVersion(MainWindow::versionText());
        StartOptions::instance().parse();
        registerVerification();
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
            QObject::connect(page, &TabHart::signalLogAppend, log, [log](int kind, const QString &text) {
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
        MainWindow window;
        window.show();
        result = app.exec();
    }
    return result;
}
