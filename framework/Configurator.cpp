#include "framework/Configurator.h"

#include "framework/ConfiguratorBackendDirect.h"
#include "framework/ProtocolDataLists.h"
#include "framework/Settings.h"
#include "framework/UserMessage.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtDebug>

namespace {
Configurator *g_instance = nullptr;
std::function<QString()> g_archiveName;
std::function<QString()> g_serialNumber;

const QString kConf = QStringLiteral("conf.ini");
const QString kTmp = QStringLiteral("tmp.ini");
const QString kGrad = QStringLiteral("grad.ini");
const QString kProtocol = QStringLiteral("protocol.ini");
// Reads of one file at most: the first, one whose values its limits may now
// take, and one to find them steady.
constexpr int kReadPasses = 3;

int hexValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}
} // namespace

void Configurator::create(QObject *parent)
{
    if (!g_instance)
        g_instance = new Configurator(parent);
}

Configurator *Configurator::instance()
{
    return g_instance;
}

Configurator::Configurator(QObject *parent) : QObject(parent)
{
    m_configFolder = userFolder();
    m_applicationFolder = applicationFolder();
    QDir folder(m_configFolder);
    if (!folder.exists())
        folder.mkpath(QStringLiteral("."));
    m_backend = new ConfiguratorBackendDirect;
}

Configurator::~Configurator()
{
    if (g_instance == this)
        g_instance = nullptr;
    delete m_backend;
}

QString Configurator::userFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        return applicationFolder();
    return documents + QLatin1Char('/') + tr("АРМ НАВУ-7700") + QLatin1Char('/');
}

QString Configurator::applicationFolder()
{
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

void Configurator::setArchiveNameSource(std::function<QString()> source)
{
    g_archiveName = std::move(source);
}

void Configurator::setSerialNumberSource(std::function<QString()> source)
{
    g_serialNumber = std::move(source);
}

QString Configurator::archiveFolder() const
{
    return m_configFolder + QStringLiteral("Archive/");
}

QString Configurator::configSelectFolder() const
{
    return m_configFolder + QStringLiteral("ConfigSelect/");
}

QString Configurator::deviceArchiveFolder() const
{
    const QString name = g_archiveName ? g_archiveName() : QString();
    return m_configFolder + QStringLiteral("Archive/") + name + QStringLiteral("/Archive/");
}

QString Configurator::calibrationFolder() const
{
    // The serial comes from the device: it names one folder inside
    // "Calibration/" and never a way out of it.
    const QString serial = encodeFileName(g_serialNumber ? g_serialNumber() : QString());
    if (serial.isEmpty() || serial == QLatin1String(".") || serial == QLatin1String("..")) {
        UserMessage::show(tr("Серийный номер прибора \"%1\" не годится для имени папки: "
                             "проверьте связь с прибором.")
                              .arg(serial));
        return QString();
    }
    return m_configFolder + QStringLiteral("Calibration/") + serial + QLatin1Char('/');
}

QString Configurator::downloadFolder() const
{
    return m_configFolder + QStringLiteral("Download/");
}

QString Configurator::templatesFolder() const
{
    return m_applicationFolder + QStringLiteral("templates/");
}

QString Configurator::protocolsFolder() const
{
    return m_configFolder + QStringLiteral("Protocols/");
}

QString Configurator::encodeFileName(const QString &name)
{
    static const QString special = QStringLiteral("%\"*/:<>?\\|");
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const ushort u = c.unicode();
        if ((u >= 1 && u <= 31) || special.contains(c))
            out += QLatin1Char('%') + QStringLiteral("%1").arg(u, 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString Configurator::decodeFileName(const QString &name)
{
    QString out;
    out.reserve(name.size());
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (c == QLatin1Char('%') && i + 2 < name.size()) {
            const int high = hexValue(name.at(i + 1));
            const int low = hexValue(name.at(i + 2));
            if (high >= 0 && low >= 0) {
                out += QChar(static_cast<ushort>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out += c;
    }
    return out;
}

void Configurator::setHook(HookSlot slot, Hook hook)
{
    if (slot >= 0 && slot < HookSlotCount)
        m_hooks[slot] = std::move(hook);
}

void Configurator::clearHook(HookSlot slot)
{
    setHook(slot, Hook());
}

bool Configurator::hasHook(HookSlot slot) const
{
    return slot >= 0 && slot < HookSlotCount && static_cast<bool>(m_hooks[slot]);
}

void Configurator::runHook(HookSlot slot)
{
    if (hasHook(slot))
        m_hooks[slot](m_backend);
}

QString Configurator::saveFailedText(const QString &path, const QString &reason)
{
    QString text = tr("Не удалось сохранить файл %1").arg(QDir::toNativeSeparators(path));
    if (!reason.isEmpty())
        text += QStringLiteral("\n") + reason;
    return text;
}

bool Configurator::exchangeFile(bool write, const QString &fileName, const std::function<void()> &sequence,
                                bool ownerRefuses)
{
    const QString path = m_configFolder + fileName;
    if (!write && !ownerRefuses)
        return readWhole(m_backend, path, sequence,
                         fileName == kConf ? Rewrite::AtExit : Rewrite::WhenChanged, QString());
    if (!write) {
        m_backend->open(false, path);
        sequence();
        m_backend->close();
        return true;
    }
    if (m_notRewritten.contains(path)) {
        qWarning().noquote() << "NOT SAVED, THE FILE WAS NOT READ WHOLE:" << path;
        return false;
    }
    m_backend->open(true, path);
    sequence();
    const bool ok = m_backend->close();
    if (!ok) {
        const QString reason = m_backend->errorString();
        emit signalSaveFailed(path, reason);
        UserMessage::show(saveFailedText(path, reason));
    }
    return ok;
}

bool Configurator::loadWhole(ConfiguratorBackendDirect *store, const QString &path,
                             const std::function<void()> &sequence, Rewrite rewrite)
{
    return readWhole(store, path, sequence, rewrite, QString());
}

Configurator::ReadPass Configurator::readPass(ConfiguratorBackendDirect *store, const QString &path,
                                              const std::function<void()> &sequence, const QString &onlyGroup)
{
    ReadPass r;
    store->open(false, path);
    r.ran = store->formProblem().isEmpty();
    if (r.ran)
        sequence();
    r.source = store->sourcePath();
    r.failure =
        store->hasError() && QFileInfo::exists(r.source) ? store->errorString() : store->formProblem();
    if (!store->unreadText().isEmpty())
        r.unread << store->unreadText();
    for (const ConfiguratorBackendDirect::UnreadValue &v : store->unreadValues())
        r.final = r.final || !v.beyondLimits;
    if (r.failure.isEmpty()) {
        // Every line is one a read took: a key cut short, one given twice or
        // one nobody reads would be lost at the save.
        const QString header = QLatin1Char('[') + onlyGroup + QLatin1Char(']');
        for (const ConfiguratorBackendDirect::FileLine &line : store->untakenLines()) {
            if (!onlyGroup.isEmpty() && (line.header ? line.text : line.group) != header)
                continue;
            r.final = true;
            r.unread << tr("%1 строка %2 «%3»: %4")
                            .arg(line.group)
                            .arg(line.number)
                            .arg(line.text)
                            .arg(line.header     ? tr("группа не читается")
                                 : line.keyTaken ? tr("ключ записан не один раз")
                                                 : tr("ключ не читается"))
                            .trimmed();
        }
    }
    r.final = r.final || !r.ran || !r.failure.isEmpty();
    store->close();
    return r;
}

Configurator::ReadPass Configurator::readSettled(ConfiguratorBackendDirect *store, const QString &path,
                                                 const std::function<void()> &sequence,
                                                 const QString &onlyGroup, const QString &stateFile)
{
    // A value is checked against the limits that hold once the whole file is
    // applied: a signal type read after a value, or applied by its owner only
    // at the end of the read, changes the value's limits (and an owner may
    // reset values that depend on it). So the file is read again until a pass
    // leaves the values as the one before did.
    QByteArray previous;
    for (int pass = 1;; ++pass) {
        const ReadPass r = readPass(store, path, sequence, onlyGroup);
        if (r.final || pass == kReadPasses || stateFile.isEmpty())
            return r;
        QFile::remove(stateFile);
        store->open(true, stateFile);
        sequence();
        store->close();
        QFile state(stateFile);
        const QByteArray now = state.open(QIODevice::ReadOnly) ? state.readAll() : QByteArray();
        if (pass > 1 && now == previous)
            return r;
        previous = now;
    }
}

bool Configurator::readWhole(ConfiguratorBackendDirect *store, const QString &path,
                             const std::function<void()> &sequence, Rewrite rewrite, const QString &onlyGroup)
{
    // A file is read whole or refused whole. The values as they are go first
    // into a scratch file of the same form; should a value of the file not read
    // (not a number, beyond its row's limits, a line no read takes), they are
    // read back from there, so nothing of the file stays. A file whose form is
    // not whole (UTF-16, NUL bytes, cut, a group twice) is not read at all.
    QTemporaryDir scratch;
    const QString before = scratch.isValid() ? scratch.filePath(QStringLiteral("before.ini")) : QString();
    const QString stateFile = scratch.isValid() ? scratch.filePath(QStringLiteral("state.ini")) : QString();
    bool kept = false;
    if (!before.isEmpty() && store->open(true, before)) {
        sequence();
        kept = store->close();
    }
    const ReadPass read = readSettled(store, path, sequence, onlyGroup, stateFile);
    if (read.unread.isEmpty() && read.failure.isEmpty()) {
        m_notRewritten.remove(path);
        return true;
    }
    bool restored = false;
    if (read.ran && kept) {
        const ReadPass back = readSettled(store, before, sequence, onlyGroup, stateFile);
        restored = back.unread.isEmpty() && back.failure.isEmpty();
    }
    QString failure = read.failure;
    if (failure.endsWith(QLatin1Char('.')))
        failure.chop(1);
    keepUnreadFile(path, read.source, failure, read.unread.join(QLatin1Char('\n')), restored || !read.ran,
                   rewrite);
    return false;
}

QString Configurator::rewriteText(Rewrite rewrite)
{
    switch (rewrite) {
    case Rewrite::AtExit:
        return tr("При выходе из программы файл будет записан заново с текущими значениями.");
    case Rewrite::WhenChanged:
        return tr("Файл останется как есть: программа запишет его заново, с текущими значениями, только "
                  "когда эти настройки изменят в программе.");
    case Rewrite::OnSave:
        return tr("Файл останется как есть: программа запишет его заново, только если сохранить под этим "
                  "именем конфигурацию (кнопка «Добавить»).");
    }
    return QString();
}

void Configurator::keepUnreadFile(const QString &path, const QString &source, const QString &failure,
                                  const QString &unread, bool restored, Rewrite rewrite)
{
    // The user's text survives the next save as a copy of its own; without a
    // copy the file is not written over at all.
    // A copy already made of the same text (an earlier start) is the copy.
    // Only a file is read and copied: a pipe in its place would never end a read.
    const QFileInfo info(source);
    QFile original(source);
    const QByteArray text0 =
        info.isFile() && original.open(QIODevice::ReadOnly) ? original.readAll() : QByteArray();
    QString copy;
    const QStringList earlier =
        info.isFile() ? info.dir().entryList({info.fileName() + QStringLiteral(".copy-*")}, QDir::Files)
                      : QStringList();
    for (const QString &name : earlier) {
        QFile f(info.dir().filePath(name));
        if (f.size() == text0.size() && f.open(QIODevice::ReadOnly) && f.readAll() == text0) {
            copy = f.fileName();
            break;
        }
    }
    bool copied = !copy.isEmpty() && info.isFile();
    if (!copied) {
        const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
        copy = source + QStringLiteral(".copy-") + stamp;
        for (int n = 2; QFileInfo::exists(copy); ++n)
            copy = source + QStringLiteral(".copy-") + stamp + QLatin1Char('-') + QString::number(n);
        copied = info.isFile() && QFile::copy(source, copy);
    }
    QString text;
    if (!failure.isEmpty())
        text = tr("Файл %1 не прочитан: %2.").arg(QDir::toNativeSeparators(source), failure);
    else if (restored)
        text = tr("Файл %1 не прочитан: эти значения не читаются:\n%2\nНи одно значение файла не взято, "
                  "остались прежние.")
                   .arg(QDir::toNativeSeparators(source), unread);
    else
        text = tr("Файл %1 прочитан не весь: эти значения не читаются, для них оставлены прежние:\n%2")
                   .arg(QDir::toNativeSeparators(source), unread);
    if (copied) {
        m_notRewritten.remove(path);
        text += QLatin1Char('\n') + tr("Копия файла сохранена: %1").arg(QDir::toNativeSeparators(copy)) +
                QLatin1Char('\n') + rewriteText(rewrite);
    } else {
        m_notRewritten.insert(path);
        text +=
            QLatin1Char('\n') + tr("Копию файла сделать не удалось: программа не будет его перезаписывать.");
    }
    UserMessage::post(text);
}

void Configurator::exchangeConfGroup(const QString &group, bool owned, const std::function<void()> &hooks)
{
    if (m_carryOnly) {
        // The file as it is now: only the groups this program carries, and
        // only those it still holds.
        QByteArray now;
        if (!owned && m_backend->beginGroup(group)) {
            m_backend->rawEntries(now);
            if (!now.isEmpty())
                m_keptGroups[group] = now;
        }
        m_backend->endGroup();
        return;
    }
    m_backend->beginGroup(group);
    if (owned)
        hooks();
    else if (m_backend->writing)
        m_backend->rawEntries(m_keptGroups[group]);
    else
        m_backend->rawEntries(m_keptGroups[group] = QByteArray());
    m_backend->endGroup();
}

void Configurator::exchangeConf(const QString &only)
{
    auto group = [this, &only](const QString &name, bool owned, const std::function<void()> &hooks) {
        if (only.isEmpty() || name == only)
            exchangeConfGroup(name, owned, hooks);
    };
    group(QStringLiteral("SETTINGS"), Settings::instance(),
          [this] { Settings::instance()->exchangeSettings(m_backend); });
    group(QStringLiteral("VIEW"), hasHook(ViewChannels) || hasHook(ViewMainWindow), [this] {
        runHook(ViewChannels);
        runHook(ViewMainWindow);
    });
    group(QStringLiteral("VERIFICATION"),
          hasHook(VerificationConfig) || hasHook(VerificationDevice) || ProtocolDataLists::instance(),
          [this] {
              runHook(VerificationConfig);
              runHook(VerificationDevice);
              if (ProtocolDataLists::instance())
                  ProtocolDataLists::instance()->exchangeSettings(m_backend);
          });
    group(QStringLiteral("STEPS"), hasHook(StepsValueSwitch), [this] { runHook(StepsValueSwitch); });
    group(QStringLiteral("SPEC"), hasHook(SpecGraduationConfig) || hasHook(SpecDatabaseTable), [this] {
        runHook(SpecGraduationConfig);
        runHook(SpecDatabaseTable);
    });
}

bool Configurator::saveConf()
{
    // The groups this program carries go back as the file holds them now:
    // another program on the folder may have written them since.
    if (m_backend->open(false, m_configFolder + kConf) && !m_backend->hasError() &&
        m_backend->formProblem().isEmpty()) {
        m_carryOnly = true;
        exchangeConf();
        m_carryOnly = false;
    }
    m_backend->close();
    return exchangeFile(true, kConf, [this] { exchangeConf(); });
}

void Configurator::loadConf()
{
    m_confRead = exchangeFile(false, kConf, [this] { exchangeConf(); }) ? ConfRead::Taken : ConfRead::Refused;
}

void Configurator::loadConfGroupOf(HookSlot slot)
{
    QString group;
    switch (slot) {
    case ViewChannels:
    case ViewMainWindow:
        group = QStringLiteral("VIEW");
        break;
    case VerificationConfig:
    case VerificationDevice:
        group = QStringLiteral("VERIFICATION");
        break;
    case StepsValueSwitch:
        group = QStringLiteral("STEPS");
        break;
    case SpecGraduationConfig:
    case SpecDatabaseTable:
        group = QStringLiteral("SPEC");
        break;
    default:
        return;
    }
    if (m_confRead != ConfRead::Taken || !hasHook(slot))
        return;
    // The group's owners take it as they would have at the load; the file's
    // other groups were taken then.
    if (!readWhole(
            m_backend, m_configFolder + kConf, [this, &group] { exchangeConf(group); }, Rewrite::AtExit,
            group))
        m_confRead = ConfRead::Refused;
}

bool Configurator::saveTmp()
{
    return exchangeFile(true, kTmp, [this] { runHook(TmpGraduationResults); });
}

void Configurator::loadTmp()
{
    // The results file is one a user may edit by hand; its reader learns which
    // lines were taken.
    m_backend->setHandEditedRead(true);
    exchangeFile(
        false, kTmp, [this] { runHook(TmpGraduationResults); }, true);
    m_backend->setHandEditedRead(false);
}

bool Configurator::saveGradWith(const Hook &hook)
{
    return exchangeFile(true, kGrad, [this, &hook] {
        if (hook)
            hook(m_backend);
    });
}

void Configurator::loadGradWith(const Hook &hook)
{
    exchangeFile(false, kGrad, [this, &hook] {
        if (hook)
            hook(m_backend);
    });
}

bool Configurator::saveProtocol()
{
    return exchangeFile(true, kProtocol, [this] { runHook(ProtocolCalibration); });
}

void Configurator::loadProtocol()
{
    exchangeFile(false, kProtocol, [this] { runHook(ProtocolCalibration); });
}
