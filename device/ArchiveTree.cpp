/*
 * Turns a folder of archive files into captions and reading texts for display. The file names are
 * sorted in ascending order and walked backwards, and each header decides whether a file yields
 * readings or only an error caption. Two limits bound the work: one per file, and one budget that
 * all files share in walking order, so files visited late may keep only their caption.
 */
#include "device/ArchiveTree.h"

#include "device/ArchiveFile.h"
#include "device/ModelArchive.h"

#include <QCollator>
#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

// Numbers compare as numbers whatever the locale's collation can do (the C
// locale's has no numeric mode); other names follow them.
void sortNames(QStringList *names)
{
    QCollator collator;
    collator.setNumericMode(true);
    std::sort(names->begin(), names->end(), [&collator](const QString &a, const QString &b) {
        bool numberA = false;
        bool numberB = false;
        const qulonglong x = a.toULongLong(&numberA, 10);
        const qulonglong y = b.toULongLong(&numberB, 10);
        // Equal values such as "7" and "007" fall through to the collator.
        if (numberA && numberB && x != y)
            return x < y;
        // Other names sort after the numbers, so the backward walk in load() puts them first in
        // the result.
        if (numberA != numberB)
            return numberA;
        return collator.compare(a, b) < 0;
    });
}

} // namespace

namespace ArchiveTree {

ArchiveTreeData load(const QString &folder, int maxPerFile, int maxPerTree)
{
    ArchiveTreeData data;
    data.folder = folder;
    // QDir takes an empty path as the current directory, so without this return the program's
    // working directory would be listed.
    if (folder.isEmpty())
        return data;
    QStringList names = QDir(folder).entryList(QDir::Files, QDir::Unsorted);
    sortNames(&names);
    int left = maxPerTree;
    bool treeCut = false;
    ArchiveHeader header;
    for (int n = names.size() - 1; n >= 0; --n) {
        const QString &name = names.at(n);
        ArchiveTreeFile file;
        qint64 count = 0;
        QString reason;
        file.usable = ArchiveFile::readHeader(folder + name, &header, &count, &reason);
        if (!file.usable) {
            bool ok = false;
            const qulonglong number = name.toULongLong(&ok, 10);
            // Only the low 32 bits are kept, as for header.number below: a file named "4294967297"
            // gets number 1.
            file.number = ok ? int(quint32(number)) : 0;
            file.caption = ModelArchive::tr("Ошибка в файле архива!") + QLatin1Char(' ') +
                           ModelArchive::tr("Файл «%1»: %2.").arg(name, reason);
            data.files.append(file);
            continue;
        }
        file.number = int(quint32(header.number));
        file.caption = ModelArchive::fileCaption(header, count);
        // With the default limits, four files of 50000 readings use up the 200000; a fifth gets
        // limit 0 and is listed without readings.
        const int limit = qMin(maxPerFile, left);
        QFile records(folder + name);
        qint64 read = 0;
        if (limit > 0 && records.open(QIODevice::ReadOnly)) {
            ArchiveRecord record;
            while (read < limit && ArchiveFile::readRecord(records, header, read, &record)) {
                file.readings.append(ModelArchive::recordText(header, record));
                ++read;
            }
            // One more record tells whether the limit cut the file.
            const bool more = ArchiveFile::readRecord(records, header, read, &record);
            // When both limits end at the same record, the cut is reported as the per-file one.
            if (more && read == maxPerFile) {
                data.messages.append(
                    ModelArchive::tr(
                        "Архив %1: показаны первые %2 точек (не более %2 точек из одного файла).")
                        .arg(header.number)
                        .arg(maxPerFile));
            } else if (more) {
                treeCut = true;
            }
        } else if (limit <= 0 && count > 0) {
            // Nothing was read here, so the count from the header has to tell that readings were
            // left out.
            treeCut = true;
        }
        left -= int(read);
        data.files.append(file);
    }
    if (treeCut)
        data.messages.append(
            ModelArchive::tr("Показаны не все точки архива: не более %1 точек во всём архиве.")
                .arg(maxPerTree));
    return data;
}

} // namespace ArchiveTree
