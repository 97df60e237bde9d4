#pragma once

#include "framework/ConfiguratorBackend.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <type_traits>

class ConfiguratorBackendDirect;

// Owner of the workstation's folders and of its INI files "conf.ini",
// "tmp.ini", "grad.ini" and "protocol.ini". It does not know the settings:
// each file's sequence calls the exchangeSettings hooks of their owners, in a
// fixed order and inside fixed groups. Owners above the framework register
// their hooks at start (setHook); a slot without a hook is skipped.
class Configurator : public QObject {
    Q_OBJECT
public:
    using Hook = std::function<void(ConfiguratorBackend *backend)>;

    // Hook slots in the order of their files' sequences.
    enum HookSlot {
        ViewChannels,         // "conf.ini" "VIEW": the live channel table
        ViewMainWindow,       // "conf.ini" "VIEW": window geometry and state
        VerificationConfig,   // "conf.ini" "VERIFICATION": verification settings
        VerificationDevice,   // "conf.ini" "VERIFICATION": device under verification
        StepsValueSwitch,     // "conf.ini" "STEPS": the main channel's value switch
        SpecGraduationConfig, // "conf.ini" "SPEC": graduation configuration
        SpecDatabaseTable,    // "conf.ini" "SPEC": record pick parameters
        TmpGraduationResults, // "tmp.ini": graduation results (opens "COMMON" itself)
        ProtocolCalibration,  // "protocol.ini": calibration protocol (opens "PROTOCOL" itself)
        HookSlotCount
    };

    // What becomes of a settings file that was refused: when it is written next.
    enum class Rewrite {
        AtExit,      // "conf.ini": saved at every close of the main window
        WhenChanged, // "grad.ini", "protocol.ini": saved only once the program changed their values
        OnSave,      // a named set: saved only when the user saves a set under its name
    };

    static void create(QObject *parent);
    static Configurator *instance();

    explicit Configurator(QObject *parent = nullptr);
    ~Configurator() override;

    // Folders; each ends with "/".
    static QString userFolder();
    static QString applicationFolder();
    QString configFolder() const { return m_configFolder; }
    QString archiveFolder() const;
    QString configSelectFolder() const;
    QString deviceArchiveFolder() const;
    // Empty, after a message to the user, when the serial number is empty,
    // "." or "..".
    QString calibrationFolder() const;
    QString downloadFolder() const;
    QString templatesFolder() const;
    QString protocolsFolder() const;

    // The archive selection text and the calibrator's serial number, given by
    // the link layer for deviceArchiveFolder() and calibrationFolder(). Kept for
    // the process, so a source may be registered before the store exists.
    static void setArchiveNameSource(std::function<QString()> source);
    static void setSerialNumberSource(std::function<QString()> source);

    // Configuration names as file names and back ("%" and two hex digits).
    static QString encodeFileName(const QString &name);
    static QString decodeFileName(const QString &name);

    // Registration of the hooks of owners above the framework.
    void setHook(HookSlot slot, Hook hook);
    template <class T> void setHook(HookSlot slot, T *object);
    void clearHook(HookSlot slot);
    bool hasHook(HookSlot slot) const;

    // A failed save also emits signalSaveFailed and shows its message to the user.
    bool saveConf();
    void loadConf();
    // A hook registered after "conf.ini" was read takes its group now, whole
    // or not at all; nothing when the file was refused (told then) or is not
    // read yet (its load runs the hook).
    void loadConfGroupOf(HookSlot slot);
    bool saveTmp();
    void loadTmp();
    // "grad.ini" and "protocol.ini": their owners save them only after the
    // program changed their values (Rewrite::WhenChanged).
    template <class Handler> bool saveGrad(Handler *handler);
    template <class Handler> void loadGrad(Handler *handler);
    bool saveGradWith(const Hook &hook);
    void loadGradWith(const Hook &hook);
    bool saveProtocol();
    void loadProtocol();

    // Reads `path` through `store` with `sequence`, whole or not at all: on a
    // fault no value of it stays taken, the user is told the file, the cause
    // and when it is written next (`rewrite`), and a copy of it is kept. True
    // when the file was taken whole (a missing file gives nothing and is whole).
    bool loadWhole(ConfiguratorBackendDirect *store, const QString &path,
                   const std::function<void()> &sequence, Rewrite rewrite);
    // False for a file refused that could not be copied: nothing writes over it.
    bool mayRewrite(const QString &path) const { return !m_notRewritten.contains(path); }

    // The store of every save and load of this class.
    ConfiguratorBackendDirect *backend() const { return m_backend; }

    // The text shown after a failed save of file `path`.
    static QString saveFailedText(const QString &path, const QString &reason);

signals:
    void signalSaveFailed(const QString &path, const QString &reason);

private:
    void runHook(HookSlot slot);
    // Every group, or the one named `only`.
    void exchangeConf(const QString &only = QString());
    // One group of "conf.ini": its owners' hooks when this program has any;
    // without them the group's entries as they were read, written back as they
    // are, so a program without a page keeps that page's settings.
    void exchangeConfGroup(const QString &group, bool owned, const std::function<void()> &hooks);
    // Reading, a file not read whole is refused whole, told and copied (see
    // loadWhole) unless its owner refuses it itself (`ownerRefuses`).
    bool exchangeFile(bool write, const QString &fileName, const std::function<void()> &sequence,
                      bool ownerRefuses = false);
    // One read of a file through `sequence`: what did not read, and whether
    // that is final (anything but values beyond their present limits).
    struct ReadPass {
        bool ran = false;
        QString source;
        QString failure;
        QStringList unread;
        bool final = false;
    };
    ReadPass readPass(ConfiguratorBackendDirect *store, const QString &path,
                      const std::function<void()> &sequence, const QString &onlyGroup);
    // Reads until the values are steady (see the definition); `stateFile` is a
    // scratch file for the values after each pass.
    ReadPass readSettled(ConfiguratorBackendDirect *store, const QString &path,
                         const std::function<void()> &sequence, const QString &onlyGroup,
                         const QString &stateFile);
    // loadWhole, with only the lines of `onlyGroup` (when given) to be taken.
    bool readWhole(ConfiguratorBackendDirect *store, const QString &path,
                   const std::function<void()> &sequence, Rewrite rewrite, const QString &onlyGroup);
    // `restored`: the values the file held were all put back as they were before it.
    void keepUnreadFile(const QString &path, const QString &source, const QString &failure,
                        const QString &unread, bool restored, Rewrite rewrite);
    // The text that tells what becomes of a refused file.
    static QString rewriteText(Rewrite rewrite);

    ConfiguratorBackendDirect *m_backend = nullptr;
    QString m_configFolder;
    QString m_applicationFolder;
    Hook m_hooks[HookSlotCount];
    // Files (paths) refused that could not be copied: never saved over.
    QSet<QString> m_notRewritten;
    // "conf.ini" at its last load: not read yet, taken whole, or refused.
    enum class ConfRead { NotYet, Taken, Refused } m_confRead = ConfRead::NotYet;
    // "conf.ini" groups no owner of this program read, by name, as read.
    QHash<QString, QByteArray> m_keptGroups;
    // Reading only the carried groups of the file as it is before a save.
    bool m_carryOnly = false;
};

template <class T> void Configurator::setHook(HookSlot slot, T *object)
{
    if (!object) {
        clearHook(slot);
        return;
    }
    if constexpr (std::is_base_of<QObject, T>::value) {
        QPointer<T> guard(object);
        setHook(slot, [guard](ConfiguratorBackend *backend) {
            if (guard)
                guard->exchangeSettings(backend);
        });
    } else {
        setHook(slot, [object](ConfiguratorBackend *backend) { object->exchangeSettings(backend); });
    }
}

template <class Handler> bool Configurator::saveGrad(Handler *handler)
{
    return saveGradWith([handler](ConfiguratorBackend *backend) { handler->exchangeSettings(backend); });
}

template <class Handler> void Configurator::loadGrad(Handler *handler)
{
    loadGradWith([handler](ConfiguratorBackend *backend) { handler->exchangeSettings(backend); });
}
