/*
 * Runs the archive jobs, which are rescanning the device folders, importing from a drive and
 * loading a tree, one at a time in a worker loop. A caller leaves a request in m_nextAction;
 * deviceLoop picks it up, runs it and signals the result, while changes to the folder list, the
 * selection and the tree are posted to the GUI thread. The request mutex guards the paths that go
 * with a request. Apart from the loop, static functions serve as the driver's download hooks: they
 * set the last download aside, copy the new one into the archive, and then drop or restore the old
 * one. The rest finds mounted removable drives and lets the user pick one.
 */
#include "device/ArchiveHandler.h"

#include "device/DeviceNavu.h"
#include "device/ModbusHandler.h"
#include "device/ModelInfo.h"
#include "framework/Configurator.h"
#include "framework/GlobalTexts.h"
#include "framework/MainWindowHooks.h"
#include "framework/Timing.h"
#include "framework/UserMessage.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>
#include <QThread>

namespace {

ArchiveHandler *g_instance = nullptr;

// Shared by the name filter and deviceFolderName, so a folder created for a download is also found
// by a rescan and by an import.
const QString kFolderPrefix = QStringLiteral("TORVEL-NAVU-");

QList<EnumItem> *folderList()
{
    GlobalTexts *t = GlobalTexts::instance();
    return t ? &t->listArchiveDevices : nullptr;
}

QString configFolder()
{
    Configurator *c = Configurator::instance();
    return c ? c->configFolder() : QString();
}

// Shown in the GUI thread whichever thread reports it.
void tellUser(const QString &text)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread())
        UserMessage::show(text);
    else
        QMetaObject::invokeMethod(
            app, [text] { UserMessage::show(text); }, Qt::QueuedConnection);
}

// A mount table field with its octal escapes ("\040" for a blank) decoded.
QString mountField(const QByteArray &raw)
{
    QByteArray out;
    for (int i = 0; i < raw.size(); ++i) {
        // Three characters must follow the backslash. "\040" is octal for 32, a blank; a sequence
        // that is not octal, or is above 255 such as "\777", is kept as it stands.
        if (raw.at(i) == '\\' && i + 3 < raw.size()) {
            bool ok = false;
            const int code = raw.mid(i + 1, 3).toInt(&ok, 8);
            if (ok && code < 256) {
                out.append(char(code));
                i += 3;
                continue;
            }
        }
        out.append(raw.at(i));
    }
    return QString::fromUtf8(out);
}

} // namespace

void ArchiveHandler::create(QObject *parent)
{
    // A second call changes nothing: the first handler and its hooks stay.
    if (g_instance)
        return;
    g_instance = new ArchiveHandler(parent);
    attachDriver(ModbusHandler::instance());
    registerFolderSource();
}

ArchiveHandler *ArchiveHandler::instance()
{
    return g_instance;
}

ArchiveHandler::ArchiveHandler(QObject *parent)
    : ExternalDeviceHandler(parent),
      m_folderSelector(tr("Архив"), folderList(), HParameter::FlagOwnName), m_nameFilters{kFolderPrefix +
                                                                                          QLatin1Char('*')},
      m_sysBlock(QStringLiteral("/sys/block")), m_mountTable(QStringLiteral("/proc/self/mounts"))
{
}

ArchiveHandler::~ArchiveHandler()
{
    // The worker uses the members, so it has to end before they are destroyed.
    stopAndWait();
    if (g_instance == this) {
        g_instance = nullptr;
        if (ModbusHandler *driver = ModbusHandler::instance()) {
            ModbusHandler::Hooks h = driver->hooks();
            h.prepareDownloadFolder = nullptr;
            h.importDownloaded = nullptr;
            driver->setHooks(h);
        }
    }
}

bool ArchiveHandler::requestAction(int action)
{
    // A worker that never takes the pending request must not hang the caller.
    for (int turn = 0; m_nextAction.load() != 0; ++turn) {
        if (turn >= 10002)
            return false;
        Timing::sleep(10);
    }
    // deviceLoop reads m_nextAction under this same mutex. The wait is bounded, so the caller gets
    // false instead of hanging.
    if (!m_requestMutex.tryLock(Timing::ms(5000)))
        return false;
    m_nextAction.store(action);
    m_requestMutex.unlock();
    return true;
}

bool ArchiveHandler::requestLoad(const QString &folder)
{
    {
        // The folder is stored before the action, so the worker finds it when it takes the
        // request. The lock ends with this block because requestAction takes the same mutex.
        QMutexLocker locker(&m_requestMutex);
        m_loadFolder = folder;
    }
    return requestAction(ActionLoadTree);
}

void ArchiveHandler::setSourcePath(const QString &path)
{
    QMutexLocker locker(&m_requestMutex);
    m_sourcePath = path;
}

QString ArchiveHandler::sourcePath() const
{
    QMutexLocker locker(const_cast<QMutex *>(&m_requestMutex));
    return m_sourcePath;
}

void ArchiveHandler::deviceLoop()
{
    while (isRunning()) {
        const bool busy = m_currentAction != ActionIdle;
        // The lock signal goes out only on a change. An import leads straight into a rescan, so
        // the screen stays locked across both rather than flickering between them.
        if (busy != m_locked) {
            m_locked = busy;
            emit signalLockScreen(busy);
        }
        {
            QMutexLocker work(&m_workMutex);
            const int action = m_currentAction;
            if (action == ActionIdle) {
                msleep(5);
            } else {
                const int result = runAction(action);
                emit signalActionFinish(action, result);
            }
        }
        {
            // Picking up a request does not clear it. Each action has to change m_nextAction
            // itself, or it would run again on the next turn; until it is zero, requestAction
            // keeps other callers waiting.
            QMutexLocker request(&m_requestMutex);
            m_currentAction = m_nextAction.load();
        }
        msleep(100);
    }
    // The loop can be stopped while the screen is locked; this releases it.
    if (m_locked) {
        m_locked = false;
        emit signalLockScreen(false);
    }
}

int ArchiveHandler::runAction(int action)
{
    switch (action) {
    case ActionRescan:
        return rescan();
    case ActionImport:
        return importFromDrive();
    case ActionLoadTree:
        return loadTree();
    default:
        // Nothing else is ever requested; it must not run again.
        m_nextAction.store(0);
        return 0;
    }
}

int ArchiveHandler::rescan()
{
    // Starts as a code that stands for no selection. The choice falls to the first folder, or to 0
    // for an empty list, unless the connected calibrator's folder is found below.
    uchar code = 255;
    QList<EnumItem> items;
    const QDir archive(configFolder() + QStringLiteral("Archive/"));
    if (!configFolder().isEmpty() && archive.exists()) {
        const QStringList names =
            archive.entryList(m_nameFilters, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
        for (int i = 0; i < names.size(); ++i)
            items.append(EnumItem(names.at(i), uchar(i)));
    }
    bool found = false;
    for (const EnumItem &item : qAsConst(items))
        found = found || item.code == code;
    if (!found)
        code = items.isEmpty() ? 0 : items.first().code;
    DeviceNavu *device = DeviceNavu::instance();
    ModelInfo *info = ModelInfo::instance();
    // The connected calibrator's folder, named as its download names it.
    const QString own =
        device && device->isConnected() && info ? deviceFolderName(info->rawSerialNumberText()) : QString();
    if (!own.isEmpty()) {
        // The suffix keeps the dash before the serial number, so for serial 123 it is "-123" and a
        // folder ending in "-9123" does not match.
        const QString suffix = own.mid(kFolderPrefix.size() - 1);
        for (const EnumItem &item : qAsConst(items)) {
            if (item.text.endsWith(suffix)) {
                code = item.code;
                break;
            }
        }
    }
    // The list and the selection belong to the GUI thread; this call reaches it
    // before the action's finish does.
    QMetaObject::invokeMethod(
        this, [this, items, code] { installFolders(items, code); }, Qt::QueuedConnection);
    m_scanned.store(true);
    // Cleared at the end, so requestAction holds back a new request until the scan is done.
    m_nextAction.store(0);
    return 0;
}

void ArchiveHandler::installFolders(const QList<EnumItem> &items, uchar code)
{
    QList<EnumItem> *list = folderList();
    // An unchanged list is left alone. The selection is set after the list, because the code
    // refers to the new items.
    if (list && GlobalTexts::listSnapshot(list) != items)
        GlobalTexts::replaceList(list, items);
    m_folderSelector.setValue(code);
}

int ArchiveHandler::importFromDrive()
{
    int result = 0;
    QString failed;
    const QString source = sourcePath();
    const QString archive = configFolder() + QStringLiteral("Archive/");
    // A missing source or archive folder also gives 1, but leaves the failed name empty; copyPath
    // fills it when an entry cannot be copied.
    if (source.isEmpty() || !QFileInfo(source).isDir()) {
        result = 1;
    } else if (configFolder().isEmpty() || !QDir().mkpath(archive)) {
        result = 1;
    } else {
        // Links on a drive could lead anywhere (or in a circle): not followed.
        const QDir drive(source);
        const QStringList names = drive.entryList(
            m_nameFilters, QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Unsorted);
        for (const QString &name : names) {
            // The target is the folder's own name in the archive. If it exists already, the copy
            // is merged into it: files with the same name are replaced and others stay.
            if (!copyPath(drive.filePath(name), archive + name, &failed)) {
                result = 1;
                break;
            }
        }
    }
    // The page's message names the entry; this call reaches the GUI thread before the finish does.
    QMetaObject::invokeMethod(
        this, [this, failed] { m_importFailure = failed; }, Qt::QueuedConnection);
    // The rescan follows a failed import too, since folders copied before the failure must appear
    // in the list. It replaces the import request, which would otherwise run again.
    m_nextAction.store(ActionRescan);
    return result;
}

int ArchiveHandler::loadTree()
{
    // The request is taken: another may be made while the files are read.
    int taken = ActionLoadTree;
    // Cleared only if it is still this request. The folder is read afterwards, so if a new
    // requestLoad slips in between, this run already loads the newer folder and the next one loads
    // it again.
    m_nextAction.compare_exchange_strong(taken, ActionIdle);
    QString folder;
    {
        QMutexLocker locker(&m_requestMutex);
        folder = m_loadFolder;
    }
    // The mutex is free by now, so a long load does not block requestAction or the path setters.
    const ArchiveTreeData data = ArchiveTree::load(folder);
    // The tree belongs to the GUI thread; this call reaches it before the
    // action's finish does.
    QMetaObject::invokeMethod(
        this, [this, data] { emit signalTreeLoaded(data); }, Qt::QueuedConnection);
    return 0;
}

QString ArchiveHandler::selectedDeviceFolder()
{
    ArchiveHandler *h = g_instance;
    const QString config = configFolder();
    // An empty result means there is no handler, no configuration folder or no valid selection.
    if (!h || config.isEmpty() || !h->m_folderSelector.hasValidValue())
        return QString();
    return config + QStringLiteral("Archive/") + h->m_folderSelector.toString() + QStringLiteral("/Archive/");
}

void ArchiveHandler::registerFolderSource()
{
    Configurator::setArchiveNameSource([] {
        // The handler is looked up on each call instead of being captured, so after its
        // destruction the source gives an empty name rather than using a dead object.
        ArchiveHandler *h = g_instance;
        return h && h->m_folderSelector.hasValidValue() ? h->m_folderSelector.toString() : QString();
    });
}

QStringList ArchiveHandler::removableDrives(const QString &sysBlock, const QString &mountTable)
{
    // Removable disks and their partitions by device name.
    QStringList devices;
    const QDir blocks(sysBlock);
    const QStringList disks = blocks.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    for (const QString &disk : disks) {
        QFile flag(blocks.filePath(disk) + QStringLiteral("/removable"));
        // The flag file holds "1" and a line end for a removable disk, hence the trimming.
        if (!flag.open(QIODevice::ReadOnly) || flag.read(8).trimmed() != "1")
            continue;
        devices.append(disk);
        const QDir parts(blocks.filePath(disk));
        for (const QString &part : parts.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            // Partitions are subfolders named after their disk, such as sdb1 under sdb; other
            // subfolders, such as queue, are passed over.
            if (part.startsWith(disk))
                devices.append(part);
        }
    }
    QStringList roots;
    QFile mounts(mountTable);
    if (devices.isEmpty() || !mounts.open(QIODevice::ReadOnly))
        return roots;
    const QList<QByteArray> lines = mounts.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2 || !fields.at(0).startsWith("/dev/"))
            continue;
        // Fields are decoded after the split, since a decoded blank would cut a path in two.
        // "/dev/sdb1 /media/My\040Disk vfat" gives the device sdb1 and the root "/media/My Disk".
        const QString device = mountField(fields.at(0)).mid(5);
        const QString root = mountField(fields.at(1));
        if (devices.contains(device) && !roots.contains(root))
            roots.append(root);
    }
    return roots;
}

QStringList ArchiveHandler::removableDrives() const
{
    // Held for the whole scan, so setDriveProbe cannot swap one of the two paths in the middle of
    // it.
    QMutexLocker locker(&m_probeLock);
    return removableDrives(m_sysBlock, m_mountTable);
}

void ArchiveHandler::setDriveProbe(const QString &sysBlock, const QString &mountTable)
{
    QMutexLocker locker(&m_probeLock);
    m_sysBlock = sysBlock;
    m_mountTable = mountTable;
}

QString ArchiveHandler::deviceFolderName(const QString &serialText)
{
    // These names would mean no folder, the current one or its parent. The empty result makes
    // rescan skip the match and importDownloaded refuse.
    if (serialText.isEmpty() || serialText == QLatin1String(".") || serialText == QLatin1String(".."))
        return QString();
    return kFolderPrefix + Configurator::encodeFileName(serialText);
}

namespace {
// "Download/" without its slash, and the place of the last complete download
// while a new one runs.
QString downloadPath(const Configurator *c)
{
    QString folder = c->downloadFolder();
    // With the slash left on, adding ".previous" would name an entry inside the download folder
    // instead of one beside it.
    while (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

QString previousDownloadPath(const Configurator *c)
{
    return downloadPath(c) + QStringLiteral(".previous");
}
} // namespace

// First step of a download: the old folder is renamed aside and an empty one takes its place. An
// existing ".previous" is not overwritten, because it is the copy finishDownload restores. False
// means the empty folder could not be prepared.
bool ArchiveHandler::clearDownloadFolder()
{
    Configurator *c = Configurator::instance();
    if (!c)
        return false;
    const QString folder = downloadPath(c);
    const QString previous = previousDownloadPath(c);
    if (QFileInfo::exists(previous)) {
        // A run that never finished left it: it still holds the last complete
        // download, and "Download/" what that run got.
        if (QFileInfo::exists(folder) && !removeTree(folder))
            return false;
    } else if (QFileInfo::exists(folder) && !QDir().rename(folder, previous)) {
        return false;
    }
    return QDir().mkpath(folder);
}

void ArchiveHandler::finishDownload(bool complete)
{
    Configurator *c = Configurator::instance();
    if (!c)
        return;
    const QString folder = downloadPath(c);
    const QString previous = previousDownloadPath(c);
    // Nothing was set aside, as on a first download, so there is nothing to drop or restore and
    // whatever arrived stays.
    if (!QFileInfo::exists(previous))
        return;
    if (complete) {
        // The new download replaces the old one for good, so the copy set aside can go.
        removeTree(previous);
        return;
    }
    // A download cut mid-way leaves the last complete one as it was.
    if (removeTree(folder))
        QDir().rename(previous, folder);
}

bool ArchiveHandler::importDownloaded()
{
    Configurator *c = Configurator::instance();
    ModelInfo *info = ModelInfo::instance();
    if (!c || !info)
        return false;
    const QString name = deviceFolderName(info->rawSerialNumberText());
    if (name.isEmpty()) {
        // Goes through tellUser because a driver hook may be called outside the GUI thread.
        tellUser(tr("Серийный номер прибора не годится для имени папки архива!"));
        return false;
    }
    const QString target = c->archiveFolder() + name + QStringLiteral("/Archive/");
    if (!QDir().mkpath(target))
        return false;
    const QDir download(c->downloadFolder());
    if (!download.exists())
        return false;
    const QStringList entries = download.entryList(
        QDir::Dirs | QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Unsorted);
    for (const QString &entry : entries) {
        // The target folder exists by now, so copyPath puts the contents of a downloaded folder
        // straight into it, without a level for that folder's name; a plain file goes in under its
        // own name. The first failure ends the import and leaves what was copied.
        if (!copyPath(download.filePath(entry), target))
            return false;
    }
    return true;
}

void ArchiveHandler::attachDriver(ModbusHandler *driver)
{
    if (!driver)
        return;
    // The hooks are read, changed and set back as a whole, so those set by others are kept.
    ModbusHandler::Hooks h = driver->hooks();
    h.prepareDownloadFolder = &ArchiveHandler::clearDownloadFolder;
    h.importDownloaded = &ArchiveHandler::importDownloaded;
    h.finishDownload = &ArchiveHandler::finishDownload;
    driver->setHooks(h);
}

// The meaning of `to` depends on the source: for a folder it is the copy itself, for a file it is
// the folder that receives it. Copying folder "a/x" to "b/x" fills "b/x", while copying file "a/f"
// to "b" makes "b/f".
bool ArchiveHandler::copyPath(const QString &from, const QString &to, QString *failed)
{
    auto fail = [failed](const QString &path) {
        if (failed)
            *failed = path;
        return false;
    };
    const QFileInfo source(from);
    if (source.isDir()) {
        if (!QFileInfo::exists(to)) {
            const QFileInfo target(to);
            // Creates one level, so the parent must exist; callers make it first, and the
            // recursion works from the top down.
            if (!QDir(target.absolutePath()).mkdir(target.fileName()))
                return fail(from);
        }
    } else {
        const QString target = to + QLatin1Char('/') + source.fileName();
        // QFile::copy does not overwrite, so an existing file has to be removed first.
        if (QFileInfo::exists(target) && !QFile::remove(target))
            return fail(from);
        return QFile::copy(from, target) || fail(from);
    }
    // Symbolic links are not followed: they could lead out of the copied tree.
    const QDir dir(from);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (entry.isDir()) {
            // The inner call has already recorded the entry that failed, so its name is not
            // replaced by this folder's.
            if (!copyPath(entry.filePath(), target, failed))
                return false;
        } else {
            if (QFileInfo::exists(target) && !QFile::remove(target))
                return fail(entry.filePath());
            if (!QFile::copy(entry.filePath(), target))
                return fail(entry.filePath());
        }
    }
    return true;
}

bool ArchiveHandler::removeTree(const QString &path)
{
    QDir dir(path);
    // A missing folder counts as removed, which lets a caller go on as after a deletion.
    if (!dir.exists())
        return true;
    // Hidden entries too: the folder could not go while one is left.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // A link to a folder is deleted as a link. Descending into it would empty the folder it
        // points to, outside this tree.
        const bool removed =
            entry.isDir() && !entry.isSymLink() ? removeTree(entry.filePath()) : dir.remove(entry.fileName());
        if (!removed)
            return false;
    }
    const QFileInfo self(dir.absolutePath());
    // rmdir takes only an empty folder, so this comes last and is done from the parent.
    return QDir(self.absolutePath()).rmdir(self.fileName());
}

DialogPickUsbDisk::DialogPickUsbDisk(const QString &prompt, const QStringList &drives) : QDialog(nullptr)
{
    setWindowTitle(MainWindowHooks::windowTitle());
    // Without the shared texts the buttons fall back to built-in captions.
    GlobalTexts *t = GlobalTexts::instance();
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel(prompt, this), 0, 0, 1, 3);
    m_combo = new QComboBox(this);
    m_combo->addItems(drives);
    m_combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    grid->addWidget(m_combo, 1, 0);
    auto *select = new QPushButton(t ? t->strSelect : tr("Выбрать"), this);
    auto *cancel = new QPushButton(t ? t->strCancel : tr("Отмена"), this);
    // The buttons just end the dialog with accepted or rejected; the choice stays in the combo box
    // for selectedText.
    connect(select, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    grid->addWidget(select, 1, 1);
    grid->addWidget(cancel, 1, 2);
    grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding), 2, 0, 1, 3);
}

QString DialogPickUsbDisk::selectedText() const
{
    // With no drives in the list this is an empty string.
    return m_combo->currentText();
}
