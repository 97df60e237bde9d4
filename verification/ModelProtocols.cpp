/*
 * Lists the files of the protocols folder as a one-column table, and opens or deletes the file
 * behind a row. reload() reads the folder into m_allNames, and applyFilter() derives m_shownNames
 * from it, which is what the view sees. Rows are indexes into the shown names, so a QModelIndex
 * has to be used before the next reload or filter change. File names are decoded for display and
 * encoded again when a path is needed.
 */
#include "verification/ModelProtocols.h"

#include "framework/Configurator.h"
#include "framework/HParameter.h"
#include "framework/ProtocolDataLists.h"
#include "framework/UserMessage.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QUrl>

namespace {

ModelProtocols *g_instance = nullptr;

// Returns a reference to a static string, so it stays valid for a parameter that outlives the
// constructor call.
const QString &emptyName()
{
    static const QString name;
    return name;
}

} // namespace

ModelProtocols::ModelProtocols(QObject *parent) : HAbstractTableModel(parent)
{
    setCellSize(tr("Название"), 10, 10);
    ProtocolDataLists *lists = ProtocolDataLists::instance();
    m_filterParameter =
        std::make_unique<ParameterStringEnum>(emptyName(), lists ? lists->dataProtocolFilter : nullptr, 0);
}

// Clearing the pointer lets create() build a new model after the parent has deleted this one.
ModelProtocols::~ModelProtocols()
{
    if (g_instance == this)
        g_instance = nullptr;
}

void ModelProtocols::create(QObject *parent)
{
    if (!g_instance)
        g_instance = new ModelProtocols(parent);
}

ModelProtocols *ModelProtocols::instance()
{
    return g_instance;
}

int ModelProtocols::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_shownNames.size();
}

int ModelProtocols::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant ModelProtocols::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_shownNames.size())
        return QVariant();
    if (role == Qt::DisplayRole)
        return m_shownNames[index.row()];
    if (role == Qt::SizeHintRole)
        return cellSize();
    return QVariant();
}

QVariant ModelProtocols::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return tr("Название");
    return HAbstractTableModel::headerData(section, orientation, role);
}

void ModelProtocols::reload()
{
    QStringList names;
    if (Configurator *c = Configurator::instance()) {
        // Hidden files (a protocol being written) are not listed.
        const QStringList files = QDir(c->protocolsFolder()).entryList(QDir::Files, QDir::Time);
        for (const QString &file : files)
            names << Configurator::decodeFileName(file);
    }
    // The shown names are emptied together with the old full list, so no stale row can be read
    // before applyFilter() fills them again.
    beginResetModel();
    m_shownNames.clear();
    m_allNames = names;
    endResetModel();
    applyFilter();
}

void ModelProtocols::setFilter(const QString &text)
{
    if (text == m_filterText)
        return;
    m_filterText = text;
    applyFilter();
}

void ModelProtocols::applyFilter()
{
    beginResetModel();
    QStringList shown;
    for (const QString &name : qAsConst(m_allNames))
        if (name.contains(m_filterText, Qt::CaseInsensitive))
            shown << name;
    // A filter that matches nothing shows the whole list instead of an empty table.
    if (shown.isEmpty())
        shown = m_allNames;
    if (shown != m_shownNames)
        m_shownNames = shown;
    endResetModel();
}

QString ModelProtocols::protocolPath(const QModelIndex &index) const
{
    if (!index.isValid() || index.row() >= m_shownNames.size() || !Configurator::instance())
        return QString();
    return Configurator::instance()->protocolsFolder() +
           Configurator::encodeFileName(m_shownNames[index.row()]);
}

void ModelProtocols::openProtocol(const QModelIndex &index) const
{
    const QString path = protocolPath(index);
    if (!path.isEmpty())
        openPath(path);
}

// Falls back to the containing folder when the system cannot open the file: for "/a/b/c.xlsx" it
// opens "/a/b".
void ModelProtocols::openPath(const QString &path)
{
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(path.left(path.lastIndexOf(QLatin1Char('/')))));
}

void ModelProtocols::deleteProtocol(const QModelIndex &index)
{
    const QString path = protocolPath(index);
    // An invalid index gives an empty path, which ends in the same message without touching the
    // disk.
    if (path.isEmpty() || !QFile::remove(path))
        UserMessage::show(tr("Ошибка удаления протокола!"));
    // Runs after a failure too, so the table shows what is really in the folder.
    reload();
}
