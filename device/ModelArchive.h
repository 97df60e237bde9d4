#pragma once

#include "device/ArchiveFile.h"
#include "device/ArchiveTree.h"
#include "framework/ModelTree.h"

#include <QList>
#include <QString>

#include <functional>

// An item of the archive tree: a file (kind 0) or one of its readings (kind 1).
class ModelArchiveItem : public ModelTreeItem {
public:
    explicit ModelArchiveItem(ModelTreeItem *parent = nullptr) : ModelTreeItem(parent) {}

    // Sets number and index, clears the check and sets the id to
    // number + index * 1000 (wrapping like the 32-bit id it is).
    void init(int number, qint64 index);

    int number = 0;
    qint64 index = -1;
    bool checked = false;
};

// One value handed to the verification results: the slot and its units.
struct ArchiveTransferCell {
    double value = 0;
    int state = 0;
    QString unit;
};

// A verification reading of the archive as the verification results take it.
struct ArchiveTransferPoint {
    ArchiveTransferCell error;      // "Погрешность"
    ArchiveTransferCell errorLimit; // "Допуск"
    ArchiveTransferCell reference;  // "Эталон"
    ArchiveTransferCell signal;     // "Сигнал"
};

// The archive files of the selected calibrator folder and their readings as a
// two-level tree with check boxes; the text export of the checked readings
// and their hand-over to a running verification. GUI thread only.
class ModelArchive : public ModelTree {
    Q_OBJECT

public:
    enum Roles { KindRole = 257, NumberRole = 258, IndexRole = 259 };

    // What the verification layer, which lives above this one, registers.
    struct VerificationHooks {
        // A verification runs.
        std::function<bool()> running;
        // Resets a point for the current verification, fills it, evaluates and adds it.
        std::function<void(const ArchiveTransferPoint &point)> addPoint;
        // Opens the live display of the verification.
        std::function<void()> showResults;
    };
    static void setVerificationHooks(const VerificationHooks &hooks);
    static const VerificationHooks &verificationHooks();

    static void create(QObject *parent);
    static ModelArchive *instance();

    explicit ModelArchive(QObject *parent = nullptr);
    ~ModelArchive() override;

    // Rebuilds the tree from folder (ending with "/") in the calling thread;
    // without an argument from the folder the archive worker's selection names.
    void reload();
    void reload(const QString &folder);
    // Replaces the tree by files read elsewhere (the archive worker) and tells
    // the user what was left out of them.
    void install(const ArchiveTreeData &data);
    QString folder() const { return m_folder; }

    bool anyRecordChecked() const;
    // Writes the checked readings, one UTF-8 line each ending in CR LF.
    bool saveChecked(const QString &path);
    // Hands the checked verification readings over; true when one was added.
    bool transferToVerification();

    // The caption of a usable file and the text of one of its readings.
    static QString fileCaption(const ArchiveHeader &header, qint64 recordCount);
    static QString recordText(const ArchiveHeader &header, const ArchiveRecord &record);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<ModelTreeItem *> parents;
    QString m_folder;
};
