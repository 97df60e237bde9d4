/*
 * Holds a checkable two-level tree of archive files and their readings, and turns the checked
 * readings into a text file or into verification points. install() replaces the tree with loaded
 * data and keeps its folder, from which transferToVerification() later opens the files by number.
 * The tree itself stores only display texts: saveChecked() writes those as they are, while the
 * transfer reads the records from disk again. The verification hooks are shared by the whole
 * process, and without addPoint a transfer adds nothing.
 */
#include "device/ModelArchive.h"

#include "device/ArchiveHandler.h"
#include "device/ArchiveTree.h"
#include "framework/GlobalTexts.h"
#include "framework/UserMessage.h"

#include <QDateTime>
#include <QFile>

namespace {

ModelArchive *g_instance = nullptr;

// A static inside the function is built at first use, so the hooks can be set or read whatever the
// order in which other statics are initialised.
ModelArchive::VerificationHooks &hooksStore()
{
    static ModelArchive::VerificationHooks hooks;
    return hooks;
}

// Looks an entry up by its code, not by its position, in a snapshot of the list. A null list or an
// unknown code gives an empty text.
QString listText(const QList<EnumItem> *list, uchar code)
{
    if (!list)
        return QString();
    const QList<EnumItem> items = GlobalTexts::listSnapshot(list);
    for (const EnumItem &item : items) {
        if (item.code == code)
            return item.text;
    }
    return QString();
}

QString dateTimeFormat()
{
    GlobalTexts *t = GlobalTexts::instance();
    return t ? t->strFormatDateTime : QStringLiteral("yyyy.MM.dd hh:mm:ss");
}

QString percentText()
{
    GlobalTexts *t = GlobalTexts::instance();
    return t ? t->unitPercent : QStringLiteral("%");
}

ModelArchiveItem *archiveItem(const QModelIndex &index)
{
    return static_cast<ModelArchiveItem *>(ModelTree::itemOf(index));
}

} // namespace

// The id is number + index * 1000: in file 7, reading 2 gets 2007, and the file itself, whose
// index is -1, gets -993.
void ModelArchiveItem::init(int number, qint64 index)
{
    this->number = number;
    this->index = index;
    checked = false;
    // The id is a 32-bit value; large positions wrap instead of overflowing.
    setId(int(quint32(quint64(qint64(number)) + quint64(index) * 1000u)));
}

void ModelArchive::setVerificationHooks(const VerificationHooks &hooks)
{
    hooksStore() = hooks;
}

const ModelArchive::VerificationHooks &ModelArchive::verificationHooks()
{
    return hooksStore();
}

void ModelArchive::create(QObject *parent)
{
    // Later calls keep the first model, even when they pass another parent.
    if (!g_instance)
        g_instance = new ModelArchive(parent);
}

ModelArchive *ModelArchive::instance()
{
    return g_instance;
}

ModelArchive::ModelArchive(QObject *parent) : ModelTree(parent)
{
    auto *top = new ModelArchiveItem;
    top->setText(tr("Архив"));
    root = top;
}

ModelArchive::~ModelArchive()
{
    // Cleared so that instance() gives null instead of a dangling pointer and create() can build a
    // new model.
    if (g_instance == this)
        g_instance = nullptr;
    delete root;
}

void ModelArchive::reload()
{
    reload(ArchiveHandler::selectedDeviceFolder());
}

void ModelArchive::reload(const QString &folder)
{
    install(ArchiveTree::load(folder));
}

// Rebuilds everything inside one model reset, so indexes taken before it are no longer valid and
// earlier check marks are gone.
void ModelArchive::install(const ArchiveTreeData &data)
{
    beginResetModel();
    root->clearChildren();
    // Used as a stack whose last entry receives the new items: the root for files, then the file
    // for its readings. It ends holding the root alone.
    parents.clear();
    parents.append(root);
    // Has to end with a separator, because transferToVerification() appends the file number to it
    // directly.
    m_folder = data.folder;
    for (const ArchiveTreeFile &entry : data.files) {
        auto *file = new ModelArchiveItem(parents.last());
        file->setType(0);
        // A file has index -1, while readings count from 0; that index is later passed to
        // readRecord() as the position of the record.
        file->init(entry.number, -1);
        file->setText(entry.caption);
        parents.last()->appendChild(file);
        parents.append(file);
        for (int i = 0; i < entry.readings.size(); ++i) {
            auto *reading = new ModelArchiveItem(file);
            reading->setType(1);
            reading->init(file->number, i);
            reading->setText(entry.readings.at(i));
            file->appendChild(reading);
        }
        parents.removeLast();
    }
    // The messages wait until the reset has ended, so the tree is complete if showing one lets a
    // view ask for data.
    endResetModel();
    for (const QString &message : data.messages)
        UserMessage::show(message);
}

// Joins the kind, a description, the point count and the archive time. A verification is described
// by its own two texts; if both are empty, or for another kind, the signals in use are listed
// instead. The value 255 stands for a signal not in use.
QString ModelArchive::fileCaption(const ArchiveHeader &h, qint64 recordCount)
{
    GlobalTexts *t = GlobalTexts::instance();
    QString kindText;
    if (h.kind == 0)
        kindText = tr("Измерение");
    else if (h.kind == 1)
        kindText = tr("Воспроизведение");
    else
        kindText = tr("Поверка");

    QString description;
    if (h.isVerification()) {
        description = fixedTextToString(h.text2, 30);
        // The colon belongs to the second text: "A" and "B" give "A:B", while an empty second text
        // leaves just "B".
        if (!description.isEmpty())
            description += QLatin1Char(':');
        description += fixedTextToString(h.text1, 30);
    }
    if (description.isEmpty()) {
        auto add = [&description](const QString &element) {
            if (!description.isEmpty())
                description += QStringLiteral(", ");
            description += element;
        };
        if (h.mainSignal != 255) {
            // Code 12 has a fixed text and is named even when the global texts do not exist; other
            // codes are looked up in the list that fits the kind.
            if (h.mainSignal == 12)
                add(tr("Унифицированный сигнал 2 "));
            else if (t)
                add(listText(h.kind == 1 ? &t->listReproduceSignalTypes : &t->listMeasureSignalTypes,
                             h.mainSignal));
        }
        if (h.auxSignal != 255) {
            if (h.auxSignal == 2)
                add(tr("Унифицированный сигнал 1 "));
            else if (t)
                add(listText(&t->listAuxSignalTypes, h.auxSignal));
        }
        if (h.referenceSignal != 255)
            add(tr("Эталон"));
        if (h.relay != 255)
            add(tr("Реле"));
    }
    return kindText + QLatin1Char(' ') + description + tr("  Количество точек: %1  ").arg(recordCount) +
           QDateTime::fromMSecsSinceEpoch(h.archiveTime).toString(dateTimeFormat());
}

QString ModelArchive::recordText(const ArchiveHeader &h, const ArchiveRecord &r)
{
    using ArchiveFile::slotText;
    QStringList pieces;
    pieces << tr("Время: ") + QDateTime::fromMSecsSinceEpoch(r.time).toString(QStringLiteral("hh:mm:ss"));
    const QString mainUnits = fixedTextToString(h.mainUnits, 20);
    const QString auxUnits = fixedTextToString(h.auxUnits, 20);
    if (h.mainSignal != 255) {
        pieces << tr("Канал 2: ") + slotText(r.main, h.mainDecimals, mainUnits);
        if (h.hasMainSecond())
            pieces << tr("Канал 2: ") +
                          slotText(r.main2, h.mainDecimals, fixedTextToString(h.mainUnits2, 20));
    }
    // In a verification without an auxiliary signal the same slot is still shown, but labelled as
    // an input instead of as channel 1.
    if (h.auxSignal != 255) {
        pieces << tr("Канал 1: ") + slotText(r.aux, h.auxDecimals, auxUnits);
        if (h.hasAuxSecond())
            pieces << tr("Канал 1: ") + slotText(r.aux2, h.auxDecimals, fixedTextToString(h.auxUnits2, 20));
    } else if (h.isVerification()) {
        pieces << tr("Ввод: ") + slotText(r.aux, h.auxDecimals, auxUnits);
    }
    if (h.referenceSignal != 255)
        pieces << tr("Эталон: ") +
                      slotText(r.reference, h.referenceDecimals, fixedTextToString(h.referenceUnits, 20));
    if (h.relay != 255)
        pieces << tr("Реле: ") + QString::number(r.relayState) + QLatin1Char(' ') +
                      QString::number(r.relayState);
    // Kind 2 gives the error in percent under δ, kind 3 in the units stored in the header under Δ.
    // The error and its limit share the sign, the unit and the 5 decimals.
    if (h.kind == 2 || h.kind == 3) {
        const QString units = h.kind == 2 ? percentText() : fixedTextToString(h.errorUnits, 20);
        const QString sign = h.kind == 2 ? QStringLiteral("δ") : QStringLiteral("Δ");
        pieces << sign + QStringLiteral(": ") + slotText(r.error, 5, units);
        pieces << sign + tr(" доп: ") + slotText(r.errorLimit, 5, units);
    }
    QString text;
    for (const QString &piece : qAsConst(pieces))
        text += piece + QStringLiteral("  ");
    return text;
}

QVariant ModelArchive::data(const QModelIndex &index, int role) const
{
    ModelArchiveItem *item = archiveItem(index);
    if (!index.isValid() || !item)
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return item->text();
    case Qt::CheckStateRole:
        // Only the first column carries a check box, which matches flags(); other columns go on to
        // the base class.
        if (index.column() == 0)
            return item->checked ? Qt::Checked : Qt::Unchecked;
        break;
    case KindRole:
        return item->type();
    case NumberRole:
        return QVariant::fromValue<quint64>(quint64(qint64(item->number)));
    case IndexRole:
        return int(item->index);
    default:
        break;
    }
    return ModelTree::data(index, role);
}

bool ModelArchive::setData(const QModelIndex &index, const QVariant &value, int role)
{
    ModelArchiveItem *item = archiveItem(index);
    if (role != Qt::CheckStateRole || !index.isValid() || !item)
        return QAbstractItemModel::setData(index, value, role);
    // Anything but unchecked counts as checked, a partial state too.
    const bool on = value.toInt() != Qt::Unchecked;
    item->checked = on;
    // Setting a file sets all its readings the same way. Setting a reading leaves its file's own
    // mark as it was.
    if (item->type() == 0) {
        for (ModelTreeItem *child : item->children())
            static_cast<ModelArchiveItem *>(child)->checked = on;
        emit dataChanged(this->index(0, 0), this->index(rowCount() - 1, columnCount() - 1));
    }
    return true;
}

Qt::ItemFlags ModelArchive::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    if (index.column() == 0)
        return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

// Looks at the readings only, so a checked file that has none does not count.
bool ModelArchive::anyRecordChecked() const
{
    for (const ModelTreeItem *file : root->children()) {
        for (const ModelTreeItem *reading : file->children()) {
            if (static_cast<const ModelArchiveItem *>(reading)->checked)
                return true;
        }
    }
    return false;
}

// Writes each checked reading as a UTF-8 line ended with CR LF, in the order of indexList(). The
// file is opened before the selection is looked at, so with nothing checked it ends up empty and
// the result is still true; anyRecordChecked() can tell beforehand.
bool ModelArchive::saveChecked(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        UserMessage::show(tr("Ошибка открытия файлов!"));
        return false;
    }
    const QModelIndexList all = indexList();
    for (const QModelIndex &index : all) {
        const ModelArchiveItem *item = archiveItem(index);
        if (!item || item->type() != 1 || !item->checked)
            continue;
        const QByteArray line = (item->text() + QStringLiteral("\r\n")).toUtf8();
        if (file.write(line) != line.size()) {
            UserMessage::show(tr("Ошибка записи!"));
            return false;
        }
    }
    // Written lines may still sit in the buffer, so a disk error can show up only here.
    if (!file.flush()) {
        UserMessage::show(tr("Ошибка записи!"));
        return false;
    }
    return true;
}

// Passes the record behind each checked reading to the addPoint hook. A reading is skipped without
// a message when its file cannot be read, is not a verification or no longer holds the record; the
// result is true if at least one point was added.
bool ModelArchive::transferToVerification()
{
    const VerificationHooks &hooks = verificationHooks();
    if (!hooks.addPoint)
        return false;
    ArchiveHeader header;
    bool loaded = false;
    int loadedNumber = 0;
    qint64 count = 0;
    int added = 0;
    const QModelIndexList all = indexList();
    for (const QModelIndex &index : all) {
        const ModelArchiveItem *item = archiveItem(index);
        if (!item || item->type() != 1 || !item->checked)
            continue;
        // The file name is the number taken as unsigned 32-bit, so -1 would name the file
        // 4294967295.
        const QString path = m_folder + QString::number(quint32(item->number));
        // The header is kept while readings of the same file follow one another. After a failed
        // read loaded stays false, so the next reading of that file tries again.
        if (!loaded || item->number != loadedNumber) {
            loadedNumber = item->number;
            loaded = ArchiveFile::readHeader(path, &header, &count);
            if (!loaded)
                continue;
        }
        // The count comes from the file as it is now, so a reading listed earlier but past the
        // present end is left out.
        if (!header.isVerification() || item->index >= count)
            continue;
        QFile file(path);
        ArchiveRecord r;
        if (!file.open(QIODevice::ReadOnly) || !ArchiveFile::readRecord(file, header, item->index, &r))
            continue;
        auto cell = [](const ArchiveValueSlot &slot, const QString &unit) {
            ArchiveTransferCell c;
            c.value = slot.value;
            c.state = slot.state;
            c.unit = unit;
            return c;
        };
        const QString errorUnit = header.kind == 2 ? percentText() : fixedTextToString(header.errorUnits, 20);
        const QString mainUnits = fixedTextToString(header.mainUnits, 20);
        const QString auxUnits = fixedTextToString(header.auxUnits, 20);
        ArchiveTransferPoint point;
        point.error = cell(r.error, errorUnit);
        point.errorLimit = cell(r.errorLimit, errorUnit);
        // With a reference signal recorded, its slot is the reference, and the signal is the main
        // channel or, if that is not in use, the auxiliary one. Without it the main channel serves
        // as the reference for the auxiliary one.
        if (header.referenceSignal != 255) {
            point.reference = cell(r.reference, fixedTextToString(header.referenceUnits, 20));
            point.signal = header.mainSignal != 255 ? cell(r.main, mainUnits) : cell(r.aux, auxUnits);
        } else {
            point.reference = cell(r.main, mainUnits);
            point.signal = cell(r.aux, auxUnits);
        }
        hooks.addPoint(point);
        ++added;
    }
    return added > 0;
}
