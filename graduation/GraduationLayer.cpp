#include "graduation/GraduationLayer.h"

#include "app/GraphHandler.h"
#include "app/GraphWidget.h"
#include "app/MainWindow.h"
#include "device/ModbusHandler.h"
#include "device/ModelChannels.h"
#include "framework/Configurator.h"
#include "framework/GuiHandOver.h"
#include "framework/Settings.h"
#include "framework/Timing.h"
#include "framework/UserMessage.h"
#include "graduation/DeviceMtx32.h"
#include "graduation/ModelDatabaseDataTable.h"
#include "graduation/ModelDatabaseList.h"
#include "graduation/ModelGrConfig.h"
#include "graduation/ModelGrDisplay.h"
#include "graduation/ModelGrResults.h"
#include "graduation/MtxHandler.h"
#include "graduation/TabGraduation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#ifdef Q_OS_UNIX
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#else
#include <QLockFile>
#include <QScopedPointer>
#endif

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
    if (driver && Configurator::instance())
        driver->setUnlockedList(Configurator::instance()->configFolder() +
                                QStringLiteral("mtx-unlocked.txt"));
}

// One program per user folder runs graduation: each writes "tmp.ini" whole, so
// a second one would write over the points the first has taken. The claim is a
// lock on a file of the folder that ends with the program, however it ends.
class FolderClaim : public QObject {
public:
    explicit FolderClaim(QObject *parent) : QObject(parent) {}
    ~FolderClaim() override
    {
#ifdef Q_OS_UNIX
        if (m_fd >= 0)
            ::close(m_fd);
#endif
    }
    // False only when another program holds the claim.
    bool claim(const QString &path)
    {
#ifdef Q_OS_UNIX
        // A lock needs no write access: a lock file this user may not write
        // (or a directory in its place) locks as well, and a folder that takes
        // no file is locked itself.
        const QByteArray name = QFile::encodeName(path);
        m_fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (m_fd < 0)
            m_fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0)
            m_fd = ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd < 0)
            return true; // no folder: no results to keep either
        if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        const bool held = errno == EWOULDBLOCK;
        ::close(m_fd);
        m_fd = -1;
        return !held;
#else
        m_lock.reset(new QLockFile(path));
        m_lock->setStaleLockTime(0);
        return m_lock->tryLock(0) || m_lock->error() != QLockFile::LockFailedError;
#endif
    }

private:
#ifdef Q_OS_UNIX
    int m_fd = -1;
#else
    QScopedPointer<QLockFile> m_lock;
#endif
};

void createModels(QObject *parent)
{
    if (Configurator *conf = Configurator::instance()) {
        const QString folder = conf->configFolder();
        if (!(new FolderClaim(parent))->claim(folder + QStringLiteral("graduation.lock"))) {
            UserMessage::show(
                QCoreApplication::translate("TabGraduation",
                                            "Градуировка уже открыта в другом окне программы с папкой %1. "
                                            "В этом окне её нет: её результаты записываются в одну папку "
                                            "только одним окном.")
                    .arg(QDir::toNativeSeparators(folder)));
            return;
        }
    }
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
        // The reference of the same poll as the sensors: the table may take
        // this poll only after the graph.
        const ModelChannels *channels = ModelChannels::instance();
        if (!config->isManualReference() && channels) {
            const ChannelValue v = channels->channelValue(2);
            *reference = v.status == 0 ? v.value : std::nan("");
        } else {
            *reference = display->referenceValue();
        }
        return true;
    });
    // While a run goes on, a sensor's pen has the colour of its row: it draws
    // nothing while another sensor sits at the row's place.
    GraphHandler::setSensorFilter([](int channel) {
        ModelGrConfig *config = ModelGrConfig::instance();
        ModelGrDisplay *display = ModelGrDisplay::instance();
        if (!config || !display || !config->isRunning())
            return true;
        return display->ownsChannel(channel);
    });
}

void registerInMainWindow()
{
    MainWindow::setStageHook(MainWindow::StageGraduationModels, [](MainWindow *w) { createModels(w); });
    // Without its models (the folder is another window's) there is no graduation page.
    MainWindow::setPageFactory(MainWindow::PageGraduation, [](QWidget *parent) -> Tab * {
        return ModelGrResults::instance() ? new TabGraduation(parent) : nullptr;
    });
}

} // namespace GraduationLayer
