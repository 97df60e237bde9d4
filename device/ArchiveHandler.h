#pragma once

#include "Source/Protocols/Modbus/ExternalDeviceHandler.h"
#include "device/ArchiveTree.h"
#include "framework/HParameter.h"

#include <QDialog>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>

class ModbusHandler;
class QComboBox;

// The workstation's copy of the calibrators' archives under "Archive/". Its
// worker rescans the calibrator folders (action 1) and imports them from a
// removable drive (action 3) and reads the archive files of a calibrator
// folder for the tree (action 2); the calibrator driver's archive download calls
// its hooks to empty "Download/" and to file what arrived there.
class ArchiveHandler : public ExternalDeviceHandler {
    Q_OBJECT

public:
    enum Action { ActionIdle = 0, ActionRescan = 1, ActionLoadTree = 2, ActionImport = 3 };

    // Creates the singleton once and registers the download hooks with the
    // calibrator driver when it exists.
    static void create(QObject *parent);
    static ArchiveHandler *instance();

    explicit ArchiveHandler(QObject *parent = nullptr);
    ~ArchiveHandler() override;

    // GUI thread: waits while a request is pending, then stores the action;
    // false when the request lock was not obtained within 5000 ms.
    bool requestAction(int action);
    // GUI thread: reads the files of folder in the worker; signalTreeLoaded
    // hands them over. False as for requestAction.
    bool requestLoad(const QString &folder);

    // The selected calibrator folder; items are the shared folder list, which
    // only the GUI thread changes.
    ParameterEnum *folderSelector() { return &m_folderSelector; }
    bool isScanned() const { return m_scanned.load(); }
    // The drive root the next import reads.
    void setSourcePath(const QString &path);
    QString sourcePath() const;
    // GUI thread: the drive's entry the last import could not copy, or empty.
    QString importFailure() const { return m_importFailure; }

    // The folder of the selected calibrator's archive files ("Archive/" + the
    // folder name + "/Archive/"); empty while nothing is selected.
    static QString selectedDeviceFolder();
    // Makes the configuration store name the selected folder.
    static void registerFolderSource();

    // Mount points of removable block devices, from the block-device folder
    // (normally /sys/block) and the mount table (normally /proc/self/mounts).
    static QStringList removableDrives(const QString &sysBlock, const QString &mountTable);
    QStringList removableDrives() const;
    // Where removableDrives() looks; tests point it at prepared folders.
    void setDriveProbe(const QString &sysBlock, const QString &mountTable);

    // The download hooks (driver's thread). The last complete download is
    // kept aside ("Download.previous/") until the new one is complete; a
    // download that is not puts it back.
    static bool clearDownloadFolder();
    static bool importDownloaded();
    static void finishDownload(bool complete);
    // Registers them with the driver (replacing earlier archive hooks).
    static void attachDriver(ModbusHandler *driver);
    // The folder a calibrator with that serial text files its archive into,
    // relative to "Archive/"; empty for a serial that cannot name a folder.
    static QString deviceFolderName(const QString &serialText);

    // On failure, failed names the entry of `from` that could not be copied.
    static bool copyPath(const QString &from, const QString &to, QString *failed = nullptr);
    static bool removeTree(const QString &path);

signals:
    void signalLockScreen(bool locked);
    void signalActionFinish(int action, int result);
    // Emitted in the GUI thread with the files read by action 2, before its finish.
    void signalTreeLoaded(const ArchiveTreeData &data);

protected:
    void deviceLoop() override;

private:
    int runAction(int action);
    int rescan();
    int importFromDrive();
    int loadTree();
    // GUI thread: installs a folder list built by the worker and the selection.
    void installFolders(const QList<EnumItem> &items, uchar code);

    ParameterEnum m_folderSelector;
    int m_currentAction = 0;
    std::atomic<int> m_nextAction{0};
    QString m_sourcePath;
    QString m_loadFolder;
    QString m_importFailure;
    QStringList m_nameFilters;
    bool m_locked = false;
    std::atomic<bool> m_scanned{false};
    QMutex m_requestMutex;
    QMutex m_workMutex;
    mutable QMutex m_probeLock;
    QString m_sysBlock;
    QString m_mountTable;
};

// The choice of one of several removable drives.
class DialogPickUsbDisk : public QDialog {
    Q_OBJECT

public:
    DialogPickUsbDisk(const QString &prompt, const QStringList &drives);

    QString selectedText() const;
    QComboBox *comboBox() const { return m_combo; }

private:
    QComboBox *m_combo = nullptr;
};
