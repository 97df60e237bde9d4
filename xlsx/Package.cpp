/*
 * Holds the parts of a zip package in memory under their names and writes them back as a new
 * archive. Loading checks the declared sizes before unpacking and leaves the package empty when
 * anything fails. Each entry's packed bytes stay beside the unpacked data until that part is
 * replaced, so saving compresses changed parts only. Relationship targets are turned into part
 * names by resolve, and the relationship lists themselves are read and rewritten from the
 * attributes kept for each entry.
 */
#include "xlsx/Package.h"

#include "xlsx/ReplaceFile.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace QXlsx {

// A name is relative, with no empty, "." or ".." segment: "xl/workbook.xml" passes, while
// "/xl/a.xml", "xl//a.xml", "xl/" and "../a.xml" fail. Both load and resolve rely on this.
bool Package::isSafeName(const QString &name)
{
    if (name.isEmpty() || name.size() > 1024 || name.startsWith(QLatin1Char('/')))
        return false;
    for (const QChar ch : name) {
        if (ch.unicode() < 0x20 || ch == QLatin1Char('\\') || ch == QLatin1Char(':'))
            return false;
    }
    const QStringList segments = name.split(QLatin1Char('/'));
    for (const QString &s : segments) {
        if (s.isEmpty() || s == QLatin1String(".") || s == QLatin1String(".."))
            return false;
    }
    return true;
}

void Package::clear()
{
    m_names.clear();
    m_data.clear();
    m_packed.clear();
    m_folded.clear();
}

bool Package::load(const QString &path, QString *error, Failure *failure)
{
    // Whatever the package held is gone even when the load fails; the failure paths inside the
    // entry loop clear it again, so no half-read package remains.
    clear();
    // A device or a pipe would be read without end, or block the open.
    if (QFileInfo::exists(path) && !QFileInfo(path).isFile()) {
        *error = QStringLiteral("%1 is not a file").arg(path);
        Failure::set(failure, Failure::NotAFile);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        Failure::setFile(failure, file);
        return false;
    }
    const qint64 size = file.size();
    if (size > MaxFileSize) {
        *error = QStringLiteral("%1 is too large for a workbook").arg(path);
        Failure::set(failure, Failure::TooLarge);
        return false;
    }
    // The size seen at the start: a file growing meanwhile is not read on without bound.
    const QByteArray bytes = file.read(size);
    if (file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        Failure::setFile(failure, file);
        return false;
    }
    file.close();
    QVector<ZipItem> items;
    QString why;
    // Folder entries are not parts; a few of them may come beside the parts.
    if (!readZipDirectory(bytes, 2 * MaxParts, &items, &why, failure)) {
        *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    }
    // The sizes the directory declares are checked first; each entry then unpacks to exactly
    // its declared size.
    qint64 declared = 0;
    // A declared size can be any 64-bit number. Cut to one byte over the limit, it still fails the
    // check below, while 20000 such entries add up to about 5.4e12, far from overflowing the sum.
    for (const ZipItem &item : qAsConst(items))
        declared += qint64(qMin<quint64>(item.size, quint64(MaxTotalSize) + 1));
    if (declared > MaxTotalSize) {
        *error = QStringLiteral("%1: the entries together hold more than %2 MB, the most a workbook may hold")
                     .arg(path)
                     .arg(MaxTotalSize / (1024 * 1024));
        Failure::set(failure, Failure::TooLarge);
        return false;
    }
    ZipInflater inflater;
    for (const ZipItem &item : qAsConst(items)) {
        if (item.name.endsWith(QLatin1Char('/')))
            continue; // folder entry
        if (!isSafeName(item.name)) {
            *error = QStringLiteral("%1: bad entry name \"%2\"").arg(path, item.name);
            Failure::set(failure, Failure::DamagedZip);
            clear();
            return false;
        }
        // find ignores case, so "xl/A.xml" after "xl/a.xml" counts as a repeat; m_folded could not
        // hold both.
        if (!find(item.name).isEmpty()) {
            *error = QStringLiteral("%1: entry \"%2\" appears twice").arg(path, item.name);
            Failure::set(failure, Failure::DamagedZip);
            clear();
            return false;
        }
        // Tested before the entry is added: the 10000th part is taken and the next one refused.
        // Folder entries were skipped above and do not count.
        if (m_names.size() >= MaxParts || item.size > quint64(MaxPartSize)) {
            *error = QStringLiteral("%1: too many or too large entries").arg(path);
            Failure::set(failure, Failure::TooLarge);
            clear();
            return false;
        }
        ZipPacked packed;
        // This constructor copies, so the packed bytes do not depend on the buffer of the whole
        // file, which ends with this call.
        packed.bytes = QByteArray(bytes.constData() + item.dataOffset, int(item.packedSize));
        packed.crc = item.crc;
        packed.size = item.size;
        packed.method = item.method;
        QByteArray data;
        if (!inflater.unpack(packed, &data, &why)) {
            *error = QStringLiteral("%1: entry \"%2\" is damaged: %3").arg(path, item.name, why);
            Failure::set(failure, Failure::DamagedZip);
            clear();
            return false;
        }
        m_names.append(item.name);
        m_data.insert(item.name, data);
        m_folded.insert(item.name.toLower(), item.name);
        m_packed.insert(item.name, packed);
    }
    return true;
}

bool Package::save(const QString &path, QString *error, Failure *failure) const
{
    ZipWriter zip;
    // Entries go out in the order they were read, with parts added later at the end.
    for (const QString &name : m_names) {
        const auto packed = m_packed.constFind(name);
        bool ok = false;
        // A part still in m_packed has unchanged data and is written as it was packed. Otherwise
        // the size decides: 262144 bytes are stored, one byte more goes to addData.
        if (packed != m_packed.constEnd()) {
            ok = zip.addPacked(name, *packed);
        } else {
            const QByteArray data = m_data.value(name);
            ok = data.size() <= MaxStoredPartSize ? zip.addStored(name, data) : zip.addData(name, data);
        }
        if (!ok) {
            *error = QStringLiteral("cannot write the entry \"%1\": %2").arg(name, zip.errorString());
            Failure::set(failure, zip.failureKind());
            return false;
        }
    }
    QVector<QByteArray> pieces;
    if (!zip.finish(&pieces)) {
        *error = QStringLiteral("cannot finish the zip archive: %1").arg(zip.errorString());
        Failure::set(failure, zip.failureKind());
        return false;
    }
    return replaceFile(path, pieces, error, failure);
}

bool Package::contains(const QString &name) const
{
    return !find(name).isEmpty();
}

// The exact spelling is tried first, then the lower-case one. An empty result means there is no
// such part.
QString Package::find(const QString &name) const
{
    if (m_data.contains(name))
        return name;
    return m_folded.value(name.toLower());
}

QByteArray Package::data(const QString &name) const
{
    // A missing part reads as empty bytes, just as a part without content does; contains tells the
    // two apart.
    return m_data.value(find(name));
}

void Package::setData(const QString &name, const QByteArray &data)
{
    const QString stored = find(name);
    if (stored.isEmpty()) {
        m_names.append(name);
        m_data.insert(name, data);
        m_folded.insert(name.toLower(), name);
    } else {
        m_data[stored] = data;
        // Without this, save would write the old packed bytes in place of the new data.
        m_packed.remove(stored);
    }
}

void Package::remove(const QString &name)
{
    const QString stored = find(name);
    if (stored.isEmpty())
        return;
    m_names.removeAll(stored);
    m_data.remove(stored);
    m_packed.remove(stored);
    m_folded.remove(stored.toLower());
}

// From "xl/drawings/drawing1.xml", the target "../media/a.png" gives "xl/media/a.png"; a target
// starting with a slash is taken from the package root instead. A fragment after "#" is dropped.
QString Package::resolve(const QString &sourcePart, const QString &target)
{
    QString t = target;
    const int hash = t.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        t.truncate(hash);
    t.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList segments;
    if (!t.startsWith(QLatin1Char('/'))) {
        // An empty source part, standing for the package itself, splits into one empty segment;
        // taking it off leaves the root as the starting folder.
        segments = sourcePart.split(QLatin1Char('/'));
        segments.removeLast(); // the source part's own name
    }
    for (const QString &s : t.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (s == QLatin1String("."))
            continue;
        if (s == QLatin1String("..")) {
            if (segments.isEmpty())
                return QString();
            segments.removeLast();
            continue;
        }
        // Decoding comes after the split and the dot checks, so an encoded ".." or slash first
        // shows in the joined name. That is why the whole name is checked once more below.
        segments.append(QUrl::fromPercentEncoding(s.toUtf8()));
    }
    const QString name = segments.join(QLatin1Char('/'));
    return isSafeName(name) ? name : QString();
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". Without a slash lastIndexOf returns -1,
// and "a.xml" gives "_rels/a.xml.rels".
QString Package::relationshipsName(const QString &part)
{
    if (part.isEmpty())
        return QStringLiteral("_rels/.rels");
    const int slash = part.lastIndexOf(QLatin1Char('/'));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

bool Relationships::parse(const QByteArray &data, const QString &partName, QString *error)
{
    m_items.clear();
    const QString text = Xml::decode(data);
    Xml::Scanner scanner(text);
    QXmlStreamReader &r = scanner.reader();
    int depth = 0;
    while (!scanner.atEnd()) {
        const QXmlStreamReader::TokenType t = scanner.next();
        if (t == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 1) {
                m_prefix = r.prefix().toString();
                m_namespaces = Xml::namespaces(r);
            } else if (depth == 2 && r.name() == QLatin1String("Relationship")) {
                Relationship rel;
                // toXml writes these attributes, not the fields filled from them below; a change
                // to a field alone would not reach the file.
                rel.attributes = Xml::attributes(r);
                rel.id = Xml::attribute(rel.attributes, QStringLiteral("Id"));
                rel.type = Xml::attribute(rel.attributes, QStringLiteral("Type"));
                rel.target = Xml::attribute(rel.attributes, QStringLiteral("Target"));
                rel.external =
                    Xml::attribute(rel.attributes, QStringLiteral("TargetMode")) == QLatin1String("External");
                m_items.append(rel);
            }
        } else if (t == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    if (scanner.hasError()) {
        *error = scanner.errorString(partName);
        return false;
    }
    return true;
}

QByteArray Relationships::toXml() const
{
    QString out = Xml::declaration();
    const QString root = Xml::qualified(m_prefix, QStringLiteral("Relationships"));
    XmlNamespaces ns = m_namespaces;
    if (ns.isEmpty())
        ns.append(
            {QString(), QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships")});
    out += QLatin1Char('<') + root + Xml::namespacesText(ns) + QLatin1Char('>');
    for (const Relationship &rel : m_items)
        out += QLatin1Char('<') + Xml::qualified(m_prefix, QStringLiteral("Relationship")) +
               Xml::attributesText(rel.attributes) + QStringLiteral("/>");
    out += QStringLiteral("</") + root + QLatin1Char('>');
    return out.toUtf8();
}

// The pointer leads into m_items, so it holds only until the list is changed or parsed again.
const Relationship *Relationships::byId(const QString &id) const
{
    for (const Relationship &rel : m_items) {
        if (rel.id == id)
            return &rel;
    }
    return nullptr;
}

// Matching the end of the type covers the differing namespaces of transitional and strict
// documents. The first match in file order wins.
const Relationship *Relationships::byType(const QString &typeSuffix) const
{
    for (const Relationship &rel : m_items) {
        if (rel.type.endsWith(typeSuffix))
            return &rel;
    }
    return nullptr;
}

void Relationships::removeId(const QString &id)
{
    // Going backwards keeps the indexes still to be visited valid after an entry is taken out.
    for (int i = m_items.size() - 1; i >= 0; --i) {
        if (m_items[i].id == id)
            m_items.remove(i);
    }
}

} // namespace QXlsx
