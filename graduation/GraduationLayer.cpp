#include "graduation/GraduationLayer.h"

#include "app/GraphHandler.h"
#include "app/GraphWidget.h"
#include "app/MainWindow.h"
#include "device/ModbusHandler.h"
#include "framework/Configurator.h"
#include "framework/GuiHandOver.h"
#include "framework/Settings.h"
#include "framework/Timing.h"
#include "graduation/DeviceMtx32.h"
#include "graduation/ModelDatabaseDataTable.h"
#include "graduation/ModelDatabaseList.h"
#include "graduation/ModelGrConfig.h"
#include "graduation/ModelGrDisplay.h"
#include "graduation/ModelGrResults.h"
#include "graduation/MtxHandler.h"
#include "graduation/TabGraduation.h"

#include <QPointer>

namespace GraduationLayer {

namespace {
// The driver's graduation write sets GUI-owned channel parameters: the setup
// does it in the GUI thread while the driver waits; a stop ends the wait.
void attachDriver(ModbusHandler *driver, ModelGrConfig *config)
{
    if (!driver || !config)
        return;
    QPointer<ModelGrConfig> self(config);
    ModbusHandler::Hooks hooks = driver->hooks();
    hooks.configureGraduation = [self, driver] {
        GuiHandOver::call<bool>(
            self.data(),
            [self] {
                if (self)
                    self->configureChannel();
                return true;
            },
            false, [driver] { return driver->stopRequested() || !driver->isRunning(); },
            Timing::linkMs(kConfigureWaitMs));
    };
    driver->setHooks(hooks);
}
struct MeterSettings {
    QPointer<DeviceMtx32> meter;
    QPointer<MtxHandler> driver;
    quint16 unlockValue = DeviceMtx32::DefaultUnlockValue;
    // The meter's port by its listed code (Settings::listedPortCode).
    uchar portCode = 0;
};

MeterSettings &meterSettings()
{
    static MeterSettings settings;
    return settings;
}

// The meter's entries beside the pick parameters; before the tab exists a
// stand-in map keeps what was loaded.
void exchangeMeterSettings(ConfiguratorBackend *backend)
{
    MeterSettings &s = meterSettings();
    if (s.meter) {
        s.meter->exchangeSettings(backend);
        s.unlockValue = s.meter->unlockValue();
    } else {
        DeviceMtx32 standIn;
        standIn.setUnlockValue(s.unlockValue);
        standIn.exchangeSettings(backend);
        s.unlockValue = standIn.unlockValue();
    }
    const QString portKey = QStringLiteral("prMtxPort");
    if (s.driver) {
        Settings::exchangePort(backend, portKey, s.driver->port());
        s.portCode = s.driver->port()->value();
        return;
    }
    const QList<EnumItem> none;
    ParameterEnum standIn(portKey, &none);
    standIn.setValue(s.portCode);
    Settings::exchangePort(backend, portKey, &standIn);
    s.portCode = standIn.value();
}
} // namespace

void attachMeter(DeviceMtx32 *meter, MtxHandler *driver)
{
    MeterSettings &s = meterSettings();
    s.meter = meter;
    s.driver = driver;
    if (meter)
        meter->setUnlockValue(s.unlockValue);
    if (driver)
        driver->port()->setValue(s.portCode);
}

void createModels(QObject *parent)
{
    ModelGrConfig::create(parent);
    ModelDatabaseList::create(parent);
    ModelGrResults::create(parent);
    ModelGrDisplay::create(parent);
    ModelDatabaseDataTable::create(parent);
    if (Configurator *conf = Configurator::instance()) {
        conf->setHook(Configurator::SpecGraduationConfig, ModelGrConfig::instance());
        QPointer<ModelDatabaseDataTable> table(ModelDatabaseDataTable::instance());
        conf->setHook(Configurator::SpecDatabaseTable, [table](ConfiguratorBackend *backend) {
            if (table)
                table->exchangeSettings(backend);
            exchangeMeterSettings(backend);
        });
        conf->setHook(Configurator::TmpGraduationResults, ModelGrResults::instance());
    }
    attachDriver(ModbusHandler::instance(), ModelGrConfig::instance());
    GraphHandler::setDeviationSource([](double *reference) {
        ModelGrConfig *config = ModelGrConfig::instance();
        ModelGrDisplay *display = ModelGrDisplay::instance();
        if (!config || !display || !config->isRunning() || !config->isDeviationMode())
            return false;
        *reference = display->referenceValue();
        return true;
    });
}

void registerInMainWindow()
{
    MainWindow::setStageHook(MainWindow::StageGraduationModels, [](MainWindow *w) { createModels(w); });
    MainWindow::setPageFactory(MainWindow::PageGraduation,
                               [](QWidget *parent) -> Tab * { return new TabGraduation(parent); });
}

} // namespace GraduationLayer
