#include "framework/Configurator.h"
#include "framework/ConfiguratorBackendDirect.h"
#include "framework/GlobalTexts.h"
#include "framework/ProtocolDataLists.h"
#include "framework/Settings.h"
#include "framework/UserMessage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// An owner of settings above the framework, as the models and windows are.
class Owner : public QObject {
public:
    Owner(const QString &key, QStringList *calls) : m_key(key), m_calls(calls) {}
    void exchangeSettings(ConfiguratorBackend *backend)
    {
        *m_calls << m_key;
        backend->value(m_key, text);
    }
    QString text;

private:
    QString m_key;
    QStringList *m_calls;
};

// A row with limits in a group of its own, as the calibration's meter settings in grad.ini.
struct PauseOwner {
    ParameterInt pause{QStringLiteral("pause"), 15, 250};
    void exchangeSettings(ConfiguratorBackend *backend)
    {
        backend->beginGroup(QStringLiteral("FLUKE"));
        backend->parameter(QStringLiteral("prFlukeMeasurePause"), &pause);
        backend->endGroup();
    }
};

// Rows with limits in a conf.ini group, as the value switch's in "STEPS".
struct StepsOwner {
    ParameterInt count{QStringLiteral("count"), 0, 99};
    ParameterDouble low{QStringLiteral("low"), -10, 10};
    void exchangeSettings(ConfiguratorBackend *backend)
    {
        backend->parameter(QStringLiteral("prCount"), &count);
        backend->parameter(QStringLiteral("prLow"), &low);
    }
};

// A channel as the control model keeps it: the signal decides the range of the value and of the
// level, and the owner applies it (the level then takes the signal's default) only once the group
// is read, after the value that needs it.
struct SignalOwner {
    ParameterDouble value{QStringLiteral("value"), 0, 25};
    ParameterDouble level{QStringLiteral("level"), 0, 25};
    ParameterInt signal{QStringLiteral("signal"), 0, 1};
    int applied = 0;
    SignalOwner()
    {
        value.setValue(10);
        level.setValue(5);
    }
    void apply()
    {
        if (signal.value() == applied)
            return;
        applied = signal.value();
        const double top = applied == 1 ? 4000 : 25;
        value.setRange(0, top);
        level.setRange(0, top);
        level.setValue(top / 2);
    }
    void exchangeSettings(ConfiguratorBackend *backend)
    {
        backend->beginGroup(QStringLiteral("SETTINGS"));
        backend->parameter(QStringLiteral("value"), &value);
        backend->parameter(QStringLiteral("level"), &level);
        backend->parameter(QStringLiteral("signal"), &signal);
        backend->endGroup();
        if (!backend->writing)
            apply();
    }
};

// A hook that opens its own group, as the graduation results and the
// calibration procedures do.
struct GroupOwner {
    QString group;
    int number = 0;
    void exchangeSettings(ConfiguratorBackend *backend)
    {
        backend->beginGroup(group);
        number = backend->syncInt(QStringLiteral("number"), number, 1000, 0);
        backend->endGroup();
    }
};
} // namespace

class TestConfigurator : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void folders();
    void encodeFileName_data();
    void encodeFileName();
    void decodeLeavesOtherPercents_data();
    void decodeLeavesOtherPercents();
    void confSequence();
    void confWithoutOptionalOwners();
    void groupWithoutOwnerIsKept_data();
    void groupWithoutOwnerIsKept();
    void confGroupsInAnotherOrder();
    void failedSaveIsReported();
    void otherFiles();
    void destroyedOwnerIsSkipped();
    void confAsEditorsLeaveIt_data();
    void confAsEditorsLeaveIt();
    void unreadableConfIsNotWrittenOver();
    void settingsFilesNotWholeAreTold_data();
    void settingsFilesNotWholeAreTold();
    void limitsOfTheWholeFile_data();
    void limitsOfTheWholeFile();
    void lateHookTakesItsGroupWhole_data();
    void lateHookTakesItsGroupWhole();

private:
    QTemporaryDir m_home;
    QString m_documents;
    QStringList m_messages;
};

void TestConfigurator::initTestCase()
{
    QVERIFY(m_home.isValid());
    qputenv("HOME", m_home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (m_home.path() + "/config").toUtf8());
    m_documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QCOMPARE(m_documents, m_home.path() + "/Documents");
    UserMessage::setHandler([this](const QString &text) { m_messages << text; });

    QVERIFY(!Configurator::instance());
    GlobalTexts::create();
    ProtocolDataLists::create();
    Settings::create(this);
    Configurator::create(this);
    QVERIFY(Configurator::instance());
    Configurator *first = Configurator::instance();
    Configurator::create(this);
    QCOMPARE(Configurator::instance(), first);
}

void TestConfigurator::cleanupTestCase()
{
    UserMessage::setHandler(UserMessage::Handler());
}

void TestConfigurator::folders()
{
    Configurator *c = Configurator::instance();
    const QString config = m_documents + QStringLiteral("/АРМ НАВУ-7700/");
    QCOMPARE(Configurator::userFolder(), config);
    QCOMPARE(c->configFolder(), config);
    QVERIFY(QDir(config).exists()); // made by the constructor
    const QString app = QCoreApplication::applicationDirPath() + "/";
    QCOMPARE(Configurator::applicationFolder(), app);
    QCOMPARE(c->archiveFolder(), config + "Archive/");
    QCOMPARE(c->configSelectFolder(), config + "ConfigSelect/");
    QCOMPARE(c->downloadFolder(), config + "Download/");
    QCOMPARE(c->protocolsFolder(), config + "Protocols/");
    QCOMPARE(c->templatesFolder(), app + "templates/");
    c->setArchiveNameSource([] { return QStringLiteral("NAVU-7700 №12"); });
    c->setSerialNumberSource([] { return QStringLiteral("0042"); });
    QCOMPARE(c->deviceArchiveFolder(), config + "Archive/NAVU-7700 №12/Archive/");
    QCOMPARE(c->calibrationFolder(), config + "Calibration/0042/");
    // The working subfolders are made by their users.
    QVERIFY(!QDir(c->archiveFolder()).exists());
}

void TestConfigurator::encodeFileName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("encoded");

    QTest::newRow("plain") << "Датчик 1.0 v2"
                           << "Датчик 1.0 v2";
    QTest::newRow("slash and colon") << "a/b:c"
                                     << "a%2fb%3ac";
    QTest::newRow("ends in percent") << "100%"
                                     << "100%25";
    QTest::newRow("percent before hex digits") << "%2f"
                                               << "%252f";
    QTest::newRow("all specials") << "\"*/:<>?\\|%"
                                  << "%22%2a%2f%3a%3c%3e%3f%5c%7c%25";
    QTest::newRow("control characters") << QString("a") + QChar(1) + "\t\n" + QChar(31) + "b"
                                        << "a%01%09%0a%1fb";
    QTest::newRow("space and delete stay") << QString(" x ") + QChar(127) << QString(" x ") + QChar(127);
    QTest::newRow("empty") << ""
                           << "";
}

void TestConfigurator::encodeFileName()
{
    QFETCH(QString, name);
    QFETCH(QString, encoded);
    QCOMPARE(Configurator::encodeFileName(name), encoded);
    QCOMPARE(Configurator::decodeFileName(encoded), name);
}

void TestConfigurator::decodeLeavesOtherPercents_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("decoded");
    QTest::newRow("no digits") << "50% off"
                               << "50% off";
    QTest::newRow("one digit at the end") << "a%4"
                                          << "a%4";
    QTest::newRow("percent at the end") << "a%"
                                        << "a%";
    QTest::newRow("not hex") << "%zz%g1"
                             << "%zz%g1";
    QTest::newRow("upper case hex") << "a%2Fb%3A"
                                    << "a/b:";
    QTest::newRow("any code") << "%41%d0" << QString("A") + QChar(0xd0);
    QTest::newRow("scan goes on after the character") << "%2525"
                                                      << "%25";
    QTest::newRow("percent then valid") << "%%41"
                                        << "%A";
}

void TestConfigurator::decodeLeavesOtherPercents()
{
    QFETCH(QString, name);
    QTEST(Configurator::decodeFileName(name), "decoded");
}

void TestConfigurator::confSequence()
{
    Configurator *c = Configurator::instance();
    QStringList calls;
    Owner channels("channels", &calls), window("window", &calls), vrConfig("vrConfig", &calls),
        vrDevice("vrDevice", &calls), steps("steps", &calls), grConfig("grConfig", &calls),
        database("database", &calls);
    // Registered out of order: the sequence decides the order.
    c->setHook(Configurator::SpecDatabaseTable, &database);
    c->setHook(Configurator::StepsValueSwitch, &steps);
    c->setHook(Configurator::VerificationDevice, &vrDevice);
    c->setHook(Configurator::ViewMainWindow, &window);
    c->setHook(Configurator::ViewChannels, &channels);
    c->setHook(Configurator::VerificationConfig, &vrConfig);
    c->setHook(Configurator::SpecGraduationConfig, &grConfig);
    for (Owner *o : {&channels, &window, &vrConfig, &vrDevice, &steps, &grConfig, &database})
        o->text = QStringLiteral("значение ") + QString::number(quintptr(o) % 7);
    ProtocolDataLists::instance()->dataVrDeviceName->setTexts({"ПХ 0612/М1-H"});

    QVERIFY(c->saveConf());
    const QStringList order{"channels", "window", "vrConfig", "vrDevice", "steps", "grConfig", "database"};
    QCOMPARE(calls, order);
    const QString text = QString::fromUtf8(readFile(c->configFolder() + "conf.ini"));
    const QStringList groups{"[SETTINGS]", "[VIEW]", "[VERIFICATION]", "[STEPS]", "[SPEC]"};
    int at = -1;
    for (const QString &g : groups) {
        const int next = text.indexOf("\n" + g + "\n");
        QVERIFY2(next > at || (at < 0 && text.startsWith(g + "\n")), qPrintable(g));
        at = qMax(next, 0);
    }
    QVERIFY(text.startsWith("[SETTINGS]\nprModbusMode=1\n"));
    QVERIFY(text.contains("\n[VIEW]\nchannels=" + channels.text + "\nwindow=" + window.text + "\n\n"));
    QVERIFY(text.contains("\n[VERIFICATION]\nvrConfig=" + vrConfig.text + "\nvrDevice=" + vrDevice.text +
                          "\ndataUnits=17\n"));
    QVERIFY(text.contains("\n[STEPS]\nsteps=" + steps.text + "\n\n"));
    QVERIFY(text.endsWith("\n[SPEC]\ngrConfig=" + grConfig.text + "\ndatabase=" + database.text + "\n\n"));

    // Loading runs the same hooks in the same order and gives the values back
    // (after a saving run that keeps the values as they are, should the file be
    // refused; the file is read again until its values are steady).
    calls.clear();
    for (Owner *o : {&channels, &window, &vrConfig, &vrDevice, &steps, &grConfig, &database})
        o->text.clear();
    c->loadConf();
    QVERIFY(calls.size() >= 2 * order.size());
    QCOMPARE(calls.size() % order.size(), 0);
    for (int run = 0; run < calls.size(); run += order.size())
        QCOMPARE(calls.mid(run, order.size()), order);
    QCOMPARE(steps.text, QStringLiteral("значение ") + QString::number(quintptr(&steps) % 7));
    QCOMPARE(database.text, QStringLiteral("значение ") + QString::number(quintptr(&database) % 7));
    for (int slot = 0; slot < Configurator::HookSlotCount; ++slot)
        c->clearHook(Configurator::HookSlot(slot));
}

// Without the graduation option nothing registers for "SPEC" and "tmp.ini": a
// folder without those groups gets none.
void TestConfigurator::confWithoutOptionalOwners()
{
    Configurator *c = Configurator::instance();
    QFile::remove(c->configFolder() + "conf.ini");
    QStringList calls;
    Owner steps("steps", &calls);
    steps.text = QStringLiteral("1");
    c->setHook(Configurator::StepsValueSwitch, &steps);
    QVERIFY(c->saveConf());
    const QByteArray text = readFile(c->configFolder() + "conf.ini");
    QVERIFY(!text.contains("[SPEC]"));
    QVERIFY(!text.contains("[VIEW]"));
    QVERIFY(text.endsWith("\n[STEPS]\nsteps=1\n\n"));
    c->clearHook(Configurator::StepsValueSwitch);

    QFile::remove(c->configFolder() + "tmp.ini");
    QVERIFY(c->saveTmp()); // only opened and closed
    QCOMPARE(readFile(c->configFolder() + "tmp.ini"), QByteArray());
    c->loadTmp();
}

void TestConfigurator::groupWithoutOwnerIsKept_data()
{
    QTest::addColumn<QByteArray>("group");
    // A program started without the graduation option, or one refused the
    // folder's graduation, has no owner of the graduation settings.
    QTest::newRow("graduation") << QByteArray(
        "[SPEC]\nprEtalonR0=100.0123\nprEtalonA=-0.00012\nprPointsCount=3\n"
        "G\\0\\arrPointInfo[i]=-35\nG\\1\\arrPointInfo[i]=2\n"
        "G\\2\\arrPointInfo[i]=75\nprMtxPortName=/dev/ttyUSB0\n"
        "prMtxUnlock=19796\n");
    QTest::newRow("view") << QByteArray("[VIEW]\nchannels=Канал 1\nwindow=@ByteArray(\\x1)\n");
    QTest::newRow("steps") << QByteArray("[STEPS]\nsteps=0;1,5;2\n");
}

// A group no one of this program reads is written back as it was read, every
// save, so another program's settings in the folder survive this one.
void TestConfigurator::groupWithoutOwnerIsKept()
{
    QFETCH(QByteArray, group);
    Configurator *c = Configurator::instance();
    const QString conf = c->configFolder() + "conf.ini";
    QVERIFY(writeFile(conf, "[SETTINGS]\nprModbusTcpPort=1503\n\n" + group + "\n"));
    c->loadConf();
    QCOMPARE(Settings::instance()->prModbusTcpPort->value(), 1503);
    for (int save = 0; save < 2; ++save) {
        QVERIFY(c->saveConf());
        const QByteArray text = readFile(conf);
        QVERIFY2(text.contains("\n" + group + "\n"), text.constData());
        c->loadConf();
    }
    // The program that owns the group writes it anew meanwhile: that text is kept.
    const QByteArray newer = group + "prWrittenSince=1\n";
    QVERIFY(writeFile(conf, "[SETTINGS]\nprModbusTcpPort=1503\n\n" + newer + "\n"));
    QVERIFY(c->saveConf());
    QVERIFY2(readFile(conf).contains("\n" + newer + "\n"), readFile(conf).constData());
    // Removed meanwhile, or the file gone: what was read is kept.
    QVERIFY(QFile::remove(conf));
    QVERIFY(c->saveConf());
    QVERIFY2(readFile(conf).contains("\n" + newer + "\n"), readFile(conf).constData());
    // A file without the group writes none.
    QVERIFY(writeFile(conf, "[SETTINGS]\nprModbusTcpPort=1503\n\n"));
    c->loadConf();
    QVERIFY(c->saveConf());
    QVERIFY(!readFile(conf).contains(group.left(group.indexOf('\n'))));
    Settings::instance()->setDefaults();
}

void TestConfigurator::confGroupsInAnotherOrder()
{
    Configurator *c = Configurator::instance();
    QStringList calls;
    Owner window("window", &calls), steps("steps", &calls);
    c->setHook(Configurator::ViewMainWindow, &window);
    c->setHook(Configurator::StepsValueSwitch, &steps);
    QVERIFY(
        writeFile(c->configFolder() + "conf.ini",
                  "[STEPS]\nsteps=s\n\n[VERIFICATION]\ndataVrDeviceName=1\ndataVrDeviceName\\0\\t=Прибор\n\n"
                  "[VIEW]\nwindow=w\n\n[SETTINGS]\nprModbusTcpPort=1502\ntxtSplVr=123\n\n"));
    c->loadConf();
    QCOMPARE(window.text, QStringLiteral("w"));
    QCOMPARE(steps.text, QStringLiteral("s"));
    QCOMPARE(Settings::instance()->prModbusTcpPort->value(), 1502);
    QCOMPARE(Settings::instance()->txtSplVr, 123);
    QCOMPARE(ProtocolDataLists::instance()->dataVrDeviceName->texts(), QStringList{"Прибор"});
    c->clearHook(Configurator::ViewMainWindow);
    c->clearHook(Configurator::StepsValueSwitch);
    Settings::instance()->setDefaults();
    Settings::instance()->txtSplVr = 300;
}

// A save that fails is reported to the caller, by a signal and to the user;
// the file keeps its previous text.
void TestConfigurator::failedSaveIsReported()
{
    Configurator *c = Configurator::instance();
    const QString conf = c->configFolder() + "conf.ini";
    QVERIFY(writeFile(conf, "[SETTINGS]\ntxtSpl=5\n\n"));
    QVERIFY(QDir().mkpath(conf + ".save/blocked"));
    QSignalSpy spy(c, &Configurator::signalSaveFailed);
    m_messages.clear();

    QVERIFY(!c->saveConf());
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), conf);
    QVERIFY(!spy.at(0).at(1).toString().isEmpty());
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(m_messages.at(0).startsWith(QStringLiteral("Не удалось сохранить файл ")));
    QVERIFY(m_messages.at(0).contains(QStringLiteral("conf.ini")));
    QCOMPARE(readFile(conf), QByteArray("[SETTINGS]\ntxtSpl=5\n\n"));

    GroupOwner protocol{QStringLiteral("PROTOCOL"), 3};
    c->setHook(Configurator::ProtocolCalibration, &protocol);
    QVERIFY(QDir().mkpath(c->configFolder() + "protocol.ini.save/blocked"));
    QVERIFY(writeFile(c->configFolder() + "protocol.ini", "[PROTOCOL]\nnumber=1\n\n"));
    QVERIFY(!c->saveProtocol());
    QCOMPARE(spy.count(), 2);
    QCOMPARE(m_messages.size(), 2);
    c->clearHook(Configurator::ProtocolCalibration);

    QVERIFY(QDir(conf + ".save").removeRecursively());
    QVERIFY(QDir(c->configFolder() + "protocol.ini.save").removeRecursively());
    QVERIFY(c->saveConf());
    QCOMPARE(spy.count(), 2);
}

void TestConfigurator::otherFiles()
{
    Configurator *c = Configurator::instance();
    GroupOwner results{QStringLiteral("COMMON"), 11};
    c->setHook(Configurator::TmpGraduationResults, &results);
    QVERIFY(c->saveTmp());
    QCOMPARE(readFile(c->configFolder() + "tmp.ini"), QByteArray("[COMMON]\nnumber=11\n\n"));
    results.number = 0;
    c->loadTmp();
    QCOMPARE(results.number, 11);
    c->clearHook(Configurator::TmpGraduationResults);

    GroupOwner fluke{QStringLiteral("COMMON"), 22};
    QVERIFY(c->saveGrad(&fluke));
    QCOMPARE(readFile(c->configFolder() + "grad.ini"), QByteArray("[COMMON]\nnumber=22\n\n"));
    fluke.number = 0;
    c->loadGrad(&fluke);
    QCOMPARE(fluke.number, 22);

    GroupOwner protocol{QStringLiteral("PROTOCOL"), 33};
    c->setHook(Configurator::ProtocolCalibration, &protocol);
    QVERIFY(c->saveProtocol());
    protocol.number = 34;
    QVERIFY(c->saveProtocol()); // replaces, keeping the previous text
    QCOMPARE(readFile(c->configFolder() + "protocol.ini"), QByteArray("[PROTOCOL]\nnumber=34\n\n"));
    QCOMPARE(readFile(c->configFolder() + "protocol.ini.delete"), QByteArray("[PROTOCOL]\nnumber=33\n\n"));
    protocol.number = 0;
    c->loadProtocol();
    QCOMPARE(protocol.number, 34);
    c->clearHook(Configurator::ProtocolCalibration);
}

void TestConfigurator::destroyedOwnerIsSkipped()
{
    Configurator *c = Configurator::instance();
    QStringList calls;
    auto *owner = new Owner("gone", &calls);
    c->setHook(Configurator::ViewChannels, owner);
    QVERIFY(c->hasHook(Configurator::ViewChannels));
    delete owner;
    QVERIFY(c->saveConf());
    c->loadConf();
    QVERIFY(calls.isEmpty());
    c->clearHook(Configurator::ViewChannels);
    QVERIFY(!c->hasHook(Configurator::ViewChannels));
}

namespace {
QStringList copiesOf(const QString &folder, const QString &file)
{
    return QDir(folder).entryList({file + QStringLiteral(".copy-*")}, QDir::Files);
}
} // namespace

// conf.ini as another editor leaves it is read whole; a value that does not
// read is named with its file, key and text, the file is refused whole (every
// value keeps the one it had), and kept in a copy before the next save replaces it.
void TestConfigurator::confAsEditorsLeaveIt_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("unread"); // "key=text" named to the user; empty: read whole
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<double>("scale");

    const QByteArray conf("[SETTINGS]\nprModbusMode=0\nprModbusTcpIp=127.0.0.1\nprModbusTcpPort=1603\n"
                          "prFontScaleFactor=1.2\ntxtSplVr=123\n\n[STEPS]\nsteps=s\n\n");
    QByteArray crlf = conf;
    crlf.replace("\n", "\r\n");
    QByteArray cr = conf;
    cr.replace("\n", "\r");
    QByteArray blank = conf;
    blank.replace("prModbusTcpPort", "\nprModbusTcpPort");
    QByteArray space = conf;
    space.replace("[SETTINGS]\n", "[SETTINGS] \n");
    QTest::newRow("as saved") << conf << QString() << 1603 << "127.0.0.1" << 1.2;
    QTest::newRow("byte order mark") << "\xEF\xBB\xBF" + conf << QString() << 1603 << "127.0.0.1" << 1.2;
    QTest::newRow("CR LF") << crlf << QString() << 1603 << "127.0.0.1" << 1.2;
    QTest::newRow("CR LF and byte order mark")
        << "\xEF\xBB\xBF" + crlf << QString() << 1603 << "127.0.0.1" << 1.2;
    QTest::newRow("CR alone") << cr << QString() << 1603 << "127.0.0.1" << 1.2;
    QTest::newRow("header with trailing space") << space << QString() << 1603 << "127.0.0.1" << 1.2;
    QTest::newRow("blank line inside the group") << blank << QString() << 1603 << "127.0.0.1" << 1.2;
    // A value that does not read refuses the file whole: every value stays as it was.
    QTest::newRow("port with a comma") << QByteArray(conf).replace("=1603", "=1,601")
                                       << "prModbusTcpPort=1,601" << 1700 << "10.0.0.9" << 0.9;
    QTest::newRow("port with an exponent") << QByteArray(conf).replace("=1603", "=1.6e3")
                                           << "prModbusTcpPort=1.6e3" << 1700 << "10.0.0.9" << 0.9;
    QTest::newRow("address cut") << QByteArray(conf).replace("=127.0.0.1", "=127.0.")
                                 << "prModbusTcpIp=127.0." << 1700 << "10.0.0.9" << 0.9;
    QTest::newRow("decimal comma") << QByteArray("\xEF\xBB\xBF") + QByteArray(crlf).replace("=1.2", "=1,2")
                                   << "prFontScaleFactor=1,2" << 1700 << "10.0.0.9" << 0.9;
    QTest::newRow("splitter not a number")
        << QByteArray(conf).replace("=123", "=12x") << "txtSplVr=12x" << 1700 << "10.0.0.9" << 0.9;
}

void TestConfigurator::confAsEditorsLeaveIt()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, unread);
    Configurator *c = Configurator::instance();
    Settings *settings = Settings::instance();
    const QString conf = c->configFolder() + "conf.ini";
    for (const QString &copy : copiesOf(c->configFolder(), "conf.ini"))
        QVERIFY(QFile::remove(c->configFolder() + copy));
    QVERIFY(writeFile(conf, file));
    QStringList calls;
    Owner steps("steps", &calls);
    c->setHook(Configurator::StepsValueSwitch, &steps);
    // What the user had before: a value that does not read keeps it.
    settings->prModbusMode->setValue(1);
    settings->prModbusTcpPort->setValue(1700);
    settings->prModbusTcpIp->setValue(QHostAddress(QStringLiteral("10.0.0.9")));
    settings->prFontScaleFactor->setValue(0.9);
    settings->txtSplVr = 300;
    m_messages.clear();

    c->loadConf();
    QCOMPARE(int(settings->prModbusMode->value()), unread.isEmpty() ? 0 : 1);
    QTEST(settings->prModbusTcpPort->value(), "port");
    QTEST(settings->prModbusTcpIp->value().toString(), "ip");
    QTEST(settings->prFontScaleFactor->value(), "scale");
    QCOMPARE(settings->txtSplVr, unread.isEmpty() ? 123 : 300);
    QCOMPARE(steps.text, unread.isEmpty() ? QStringLiteral("s") : QString());

    const QStringList copies = copiesOf(c->configFolder(), "conf.ini");
    if (unread.isEmpty()) {
        QCoreApplication::processEvents();
        QCOMPARE(m_messages, QStringList());
        QCOMPARE(copies, QStringList());
    } else {
        QTRY_COMPARE(m_messages.size(), 1);
        const QString &text = m_messages.first();
        QVERIFY2(text.contains(QDir::toNativeSeparators(conf)), qPrintable(text));
        QVERIFY2(text.contains("[SETTINGS] " + unread + ":"), qPrintable(text));
        QCOMPARE(copies.size(), 1);
        QVERIFY2(text.contains(copies.first()), qPrintable(text));
        QCOMPARE(readFile(c->configFolder() + copies.first()), file);
    }
    // The next save replaces the file; the copy keeps the user's text.
    QVERIFY(c->saveConf());
    QVERIFY(readFile(conf).startsWith(unread.isEmpty() ? "[SETTINGS]\nprModbusMode=0\n"
                                                       : "[SETTINGS]\nprModbusMode=1\n"));
    if (!unread.isEmpty())
        QCOMPARE(readFile(c->configFolder() + copies.first()), file);
    c->clearHook(Configurator::StepsValueSwitch);
    settings->setDefaults();
    settings->txtSplVr = 300;
}

// A conf.ini that cannot be read (here a folder in its place) is named and
// not written over at the close.
void TestConfigurator::unreadableConfIsNotWrittenOver()
{
    Configurator *c = Configurator::instance();
    const QString conf = c->configFolder() + "conf.ini";
    QFile::remove(conf);
    QVERIFY(QDir().mkpath(conf + "/inside"));
    m_messages.clear();
    c->loadConf();
    QTRY_COMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().contains(QStringLiteral("не прочитан")), qPrintable(m_messages.first()));
    QVERIFY2(m_messages.first().contains(QDir::toNativeSeparators(conf)), qPrintable(m_messages.first()));
    QVERIFY(!c->saveConf());
    QVERIFY(QFileInfo(conf + "/inside").isDir());
    QVERIFY(!QFileInfo::exists(conf + ".delete/inside"));

    // Once the file reads again it is saved as before.
    QVERIFY(QDir(conf).removeRecursively());
    QVERIFY(writeFile(conf, "[SETTINGS]\nprModbusTcpPort=1603\n\n"));
    c->loadConf();
    QVERIFY(c->saveConf());
    QVERIFY(readFile(conf).contains("prModbusTcpPort=1603\n"));
    Settings::instance()->setDefaults();
}

// A settings file that is not whole (UTF-16 with or without its byte order
// mark, NUL bytes, cut inside a number or a key, a group twice) or holds a
// value beyond its row's limits or a key cut short is refused whole: named with
// the cause, no value of it taken, and kept in a copy, which two more starts
// and closes leave byte-equal (and alone). The box says what the closes do:
// conf.ini is written at each, grad.ini and protocol.ini only once their values were changed.
void TestConfigurator::settingsFilesNotWholeAreTold_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("cause");

    const QByteArray conf("[SETTINGS]\nprModbusMode=0\nprModbusTcpIp=127.0.0.1\nprModbusTcpPort=1603\n"
                          "prFontScaleFactor=1.2\ntxtSplVr=123\n\n");
    auto utf16 = [](const QByteArray &text) {
        const QString s = QString::fromUtf8(text);
        return QByteArray(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
    };
    const QString conf16 = QStringLiteral("UTF-16");
    QTest::newRow("conf UTF-16") << "conf.ini"
                                 << "\xFF\xFE" + utf16(conf) << conf16;
    QTest::newRow("conf UTF-16 without mark") << "conf.ini" << utf16(conf) << "нулевые байты";
    QTest::newRow("conf NUL byte") << "conf.ini" << QByteArray(conf).replace("=1.2", QByteArray("=1\0.2", 6))
                                   << "нулевые байты";
    QTest::newRow("conf cut inside a number")
        << "conf.ini" << conf.left(conf.indexOf("=1603") + 3) << "«prModbusTcpPort=16» не закончена";
    QTest::newRow("conf cut inside a key")
        << "conf.ini" << conf.left(conf.indexOf("prFontScale") + 6) << "«prFont» не закончена";
    QTest::newRow("conf group twice") << "conf.ini" << conf + "[SETTINGS]\nprModbusTcpPort=1700\n\n"
                                      << "группа [SETTINGS] записана в файле не один раз";
    QTest::newRow("conf port above its limits") << "conf.ini" << QByteArray(conf).replace("=1603", "=5000")
                                                << "prModbusTcpPort=5000: вне пределов 502 … 2000";
    QTest::newRow("conf port below its limits") << "conf.ini" << QByteArray(conf).replace("=1603", "=16")
                                                << "prModbusTcpPort=16: вне пределов 502 … 2000";
    QTest::newRow("conf key cut short")
        << "conf.ini" << QByteArray(conf).replace("prModbusTcpPort=", "prModbusTcpPo=")
        << "[SETTINGS] строка 4 «prModbusTcpPo=1603»: ключ не читается";

    const QByteArray grad("[FLUKE]\nprFlukeMeasurePause=40\n\n");
    QTest::newRow("grad UTF-16") << "grad.ini"
                                 << "\xFF\xFE" + utf16(grad) << conf16;
    QTest::newRow("grad cut inside a number")
        << "grad.ini" << grad.left(grad.size() - 3) << "«prFlukeMeasurePause=4» не закончена";
    QTest::newRow("grad pause above its limits") << "grad.ini" << QByteArray(grad).replace("=40", "=4000")
                                                 << "prFlukeMeasurePause=4000: вне пределов 15 … 250";
    QTest::newRow("protocol pause not a number") << "protocol.ini" << QByteArray(grad).replace("=40", "=4O")
                                                 << "prFlukeMeasurePause=4O: не целое число";
}

void TestConfigurator::settingsFilesNotWholeAreTold()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, file);
    QFETCH(QString, cause);
    Configurator *c = Configurator::instance();
    Settings *settings = Settings::instance();
    const QString path = c->configFolder() + name;
    for (const QString &copy : copiesOf(c->configFolder(), name))
        QVERIFY(QFile::remove(c->configFolder() + copy));
    QVERIFY(writeFile(path, file));
    PauseOwner meter;
    meter.pause.setValue(20);
    settings->prModbusMode->setValue(1);
    settings->prModbusTcpPort->setValue(1700);
    settings->prFontScaleFactor->setValue(0.9);
    c->setHook(Configurator::ProtocolCalibration,
               [&meter](ConfiguratorBackend *b) { meter.exchangeSettings(b); });
    auto unhook = qScopeGuard([c] { c->clearHook(Configurator::ProtocolCalibration); });
    auto start = [&] {
        if (name == QLatin1String("conf.ini"))
            c->loadConf();
        else if (name == QLatin1String("grad.ini"))
            c->loadGrad(&meter);
        else
            c->loadProtocol();
        QCoreApplication::processEvents();
    };
    // As the program closes: conf.ini always, grad.ini and protocol.ini only when a value was changed.
    bool changed = false;
    auto close = [&] {
        if (name == QLatin1String("conf.ini"))
            return c->saveConf();
        if (name == QLatin1String("grad.ini"))
            return !changed || c->saveGrad(&meter);
        return !changed || c->saveProtocol();
    };
    const bool atExit = name == QLatin1String("conf.ini");
    m_messages.clear();

    start();
    QTRY_COMPARE(m_messages.size(), 1);
    const QString text = m_messages.first();
    QVERIFY2(text.contains(QDir::toNativeSeparators(path)), qPrintable(text));
    QVERIFY2(text.contains(cause), qPrintable(text));
    const QString rewrite =
        atExit
            ? QStringLiteral("При выходе из программы файл будет записан заново с текущими значениями.")
            : QStringLiteral("Файл останется как есть: программа запишет его заново, с текущими значениями, "
                             "только когда эти настройки изменят в программе.");
    QVERIFY2(text.endsWith(QLatin1Char('\n') + rewrite), qPrintable(text));
    const QStringList copies = copiesOf(c->configFolder(), name);
    QCOMPARE(copies.size(), 1);
    QVERIFY2(text.contains(copies.first()), qPrintable(text));
    // No value silently replaced: what the file holds beyond its limits, or a
    // file not whole, leaves the values as they were.
    QCOMPARE(settings->prModbusTcpPort->value(), 1700);
    QCOMPARE(meter.pause.value(), 20);
    QCOMPARE(int(settings->prModbusMode->value()), 1);
    QCOMPARE(settings->fontScale(), 0.9);

    for (int round = 0; round < 2; ++round) {
        QVERIFY(close());
        start();
    }
    QVERIFY(close());
    // Each start tells it again while the file stays as it was.
    QTRY_COMPARE(m_messages.size(), atExit ? 1 : 3);
    for (const QString &again : m_messages)
        QCOMPARE(again, text);
    QCOMPARE(readFile(path) == file, !atExit);
    QCOMPARE(copiesOf(c->configFolder(), name), copies);
    QCOMPARE(readFile(c->configFolder() + copies.first()), file);
    if (!atExit) {
        // A value changed in the program: the next close writes the file.
        meter.pause.setValue(30);
        changed = true;
        QVERIFY(close());
        QVERIFY(readFile(path).contains("prFlukeMeasurePause=30\n"));
        QCOMPARE(readFile(c->configFolder() + copies.first()), file);
    }
    settings->setDefaults();
    settings->txtSplVr = 300;
}

// An owner that registers after conf.ini was read (the value switch) takes its
// group then, whole or not at all: a fault in it refuses the group (its values
// stay), told with a copy kept, which the close's rewrite leaves; from a file
// refused at its load it takes nothing and nothing more is told.
void TestConfigurator::lateHookTakesItsGroupWhole_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("cause"); // empty: taken
    QTest::addColumn<int>("messages");

    const QByteArray conf("[SETTINGS]\nprModbusTcpPort=1603\n\n[STEPS]\nprCount=5\nprLow=1.5\n\n");
    QTest::newRow("whole") << conf << QString() << 0;
    QTest::newRow("count beyond its limits")
        << QByteArray(conf).replace("=5\n", "=500\n") << "[STEPS] prCount=500: вне пределов 0 … 99" << 1;
    QTest::newRow("low not a number")
        << QByteArray(conf).replace("=1.5", "=1,5") << "[STEPS] prLow=1,5: не число" << 1;
    QTest::newRow("key cut short") << QByteArray(conf).replace("prCount=", "prCoun=")
                                   << "[STEPS] строка 5 «prCoun=5»: ключ не читается" << 1;
    QTest::newRow("file refused at its load")
        << QByteArray(conf).replace("=1603", "=5000") << "prModbusTcpPort=5000: вне пределов 502 … 2000" << 1;
}

void TestConfigurator::lateHookTakesItsGroupWhole()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, cause);
    Configurator *c = Configurator::instance();
    const QString conf = c->configFolder() + "conf.ini";
    for (const QString &copy : copiesOf(c->configFolder(), "conf.ini"))
        QVERIFY(QFile::remove(c->configFolder() + copy));
    QVERIFY(writeFile(conf, file));
    c->clearHook(Configurator::StepsValueSwitch);
    m_messages.clear();
    c->loadConf();
    QCoreApplication::processEvents();

    StepsOwner steps;
    steps.count.setValue(2);
    steps.low.setValue(-1);
    c->setHook(Configurator::StepsValueSwitch, &steps);
    c->loadConfGroupOf(Configurator::StepsValueSwitch);
    QCoreApplication::processEvents();
    QTEST(int(m_messages.size()), "messages");
    QCOMPARE(steps.count.value(), cause.isEmpty() ? 5 : 2);
    QCOMPARE(steps.low.value(), cause.isEmpty() ? 1.5 : -1.0);
    const QStringList copies = copiesOf(c->configFolder(), "conf.ini");
    QCOMPARE(copies.size(), cause.isEmpty() ? 0 : 1);
    if (!cause.isEmpty()) {
        const QString &text = m_messages.first();
        QVERIFY2(text.contains(QDir::toNativeSeparators(conf)), qPrintable(text));
        QVERIFY2(text.contains(cause), qPrintable(text));
        QVERIFY2(text.contains(copies.first()), qPrintable(text));
        QVERIFY2(text.endsWith(QStringLiteral(
                     "\nПри выходе из программы файл будет записан заново с текущими значениями.")),
                 qPrintable(text));
        QVERIFY(c->saveConf());
        QVERIFY(readFile(conf).contains("[STEPS]\nprCount=2\nprLow=-1\n"));
        QCOMPARE(readFile(c->configFolder() + copies.first()), file);
    }
    c->clearHook(Configurator::StepsValueSwitch);
    Settings::instance()->setDefaults();
    Settings::instance()->txtSplVr = 300;
}

// A value is checked against the limits that hold once the whole file is applied: a set that
// switches the signal loads whole, with every value as stored; one whose value lies beyond even
// those limits is refused whole and leaves the channel as it was.
void TestConfigurator::limitsOfTheWholeFile_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("signal");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("level");
    QTest::newRow("same signal") << QByteArray("[SETTINGS]\nvalue=20\nlevel=3\nsignal=0\n\n") << true << 0
                                 << 20.0 << 3.0;
    QTest::newRow("switches the signal")
        << QByteArray("[SETTINGS]\nvalue=3000\nlevel=100\nsignal=1\n\n") << true << 1 << 3000.0 << 100.0;
    QTest::newRow("beyond the new limits too")
        << QByteArray("[SETTINGS]\nvalue=5000\nlevel=100\nsignal=1\n\n") << false << 0 << 10.0 << 5.0;
    QTest::newRow("beyond the old limits, signal kept")
        << QByteArray("[SETTINGS]\nvalue=3000\nlevel=1\nsignal=0\n\n") << false << 0 << 10.0 << 5.0;
}

void TestConfigurator::limitsOfTheWholeFile()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, taken);
    const QString path = m_home.filePath(QStringLiteral("set.ini"));
    QVERIFY(writeFile(path, file));
    SignalOwner owner;
    ConfiguratorBackendDirect store;
    m_messages.clear();
    QCOMPARE(Configurator::instance()->loadWhole(
                 &store, path, [&] { owner.exchangeSettings(&store); }, Configurator::Rewrite::OnSave),
             taken);
    QTEST(int(owner.signal.value()), "signal");
    QTEST(owner.value.value(), "value");
    QTEST(owner.level.value(), "level");
    QCoreApplication::processEvents();
    QCOMPARE(m_messages.size(), taken ? 0 : 1);
    if (!taken)
        QVERIFY2(m_messages.first().contains(QStringLiteral("Ни одно значение файла не взято")),
                 qPrintable(m_messages.first()));
    for (const QString &copy : QDir(m_home.path()).entryList({QStringLiteral("set.ini.copy-*")}))
        QFile::remove(m_home.filePath(copy));
}

QTEST_GUILESS_MAIN(TestConfigurator)
#include "tst_configurator.moc"
