#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVector>

// One archive file as the tree shows it: its caption and the texts of its
// readings (at most the per-file limit of them).
struct ArchiveTreeFile {
    int number = 0;
    bool usable = false;
    QString caption;
    QStringList readings;
};

// The archive files of one calibrator folder, read and formatted off the GUI
// thread and handed over whole; messages tell what was left out.
struct ArchiveTreeData {
    QString folder;
    QVector<ArchiveTreeFile> files;
    QStringList messages;
};
Q_DECLARE_METATYPE(ArchiveTreeData)

namespace ArchiveTree {

// What one file and the whole tree show at most: a file of one-byte records
// must neither take minutes nor fill the memory.
constexpr int MaxReadingsPerFile = 50000;
constexpr int MaxReadingsPerTree = 200000;

// Reads every file of folder (ending with "/"), the highest number first;
// any thread.
ArchiveTreeData load(const QString &folder, int maxPerFile = MaxReadingsPerFile,
                     int maxPerTree = MaxReadingsPerTree);

} // namespace ArchiveTree
