#include "xlsx/Package.h"

#include <QBuffer>
#include <QFile>
#include <QSaveFile>
#include <QUrl>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

namespace QXlsx {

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

bool Package::load(const QString &path, QString *error)
{
    m_names.clear();
    m_data.clear();
    m_packed.clear();
    m_folded.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot open %1: %2").arg(path, file.errorString());
        return false;
    }
    if (file.size() > MaxFileSize) {
        *error = QStringLiteral("%1 is too large for a workbook").arg(path);
        return false;
    }
    QByteArray bytes = file.readAll();
    file.close();
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip)) {
        *error = QStringLiteral("%1 is not a zip archive (error %2)").arg(path).arg(zip.getZipError());
        return false;
    }
    qint64 total = 0;
    bool ok = true;
    const QString tooLarge =
        QStringLiteral("%1: the entries together hold more than %2 MB, the most a workbook may hold")
            .arg(path)
            .arg(MaxTotalSize / (1024 * 1024));
    // The sizes the directory declares are checked first; the bytes actually read are checked as well.
    qint64 declared = 0;
    for (const QuaZipFileInfo64 &info : zip.getFileInfoList64())
        declared += qint64(qMin<quint64>(info.uncompressedSize, quint64(MaxTotalSize) + 1));
    if (declared > MaxTotalSize) {
        *error = tooLarge;
        ok = false;
    }
    for (bool more = ok && zip.goToFirstFile(); more && ok; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info)) {
            *error = QStringLiteral("%1: unreadable zip directory").arg(path);
            ok = false;
            break;
        }
        if (info.name.endsWith(QLatin1Char('/')))
            continue; // folder entry
        if (!isSafeName(info.name)) {
            *error = QStringLiteral("%1: bad entry name \"%2\"").arg(path, info.name);
            ok = false;
            break;
        }
        if (!find(info.name).isEmpty()) {
            *error = QStringLiteral("%1: entry \"%2\" appears twice").arg(path, info.name);
            ok = false;
            break;
        }
        if (m_names.size() >= MaxParts || qint64(info.uncompressedSize) > MaxPartSize) {
            *error = QStringLiteral("%1: too many or too large entries").arg(path);
            ok = false;
            break;
        }
        // Stored and deflated entries are kept packed as well, to be copied as they are on saving.
        Packed packed;
        if (info.compressedSize <= quint64(MaxPartSize)) {
            QuaZipFile raw(&zip);
            if (raw.open(QIODevice::ReadOnly, &packed.method, &packed.level, true)) {
                packed.bytes = raw.readAll();
                raw.close();
            }
            if ((packed.method != 0 && packed.method != Z_DEFLATED) ||
                quint64(packed.bytes.size()) != info.compressedSize || raw.getZipError() != 0)
                packed.bytes.clear();
            packed.crc = info.crc;
            packed.size = info.uncompressedSize;
        }
        QuaZipFile entry(&zip);
        if (!entry.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("%1: cannot read entry \"%2\"").arg(path, info.name);
            ok = false;
            break;
        }
        QByteArray data;
        char chunk[65536];
        for (;;) {
            const qint64 n = entry.read(chunk, sizeof chunk);
            if (n < 0) {
                *error = QStringLiteral("%1: entry \"%2\" is damaged").arg(path, info.name);
                ok = false;
                break;
            }
            if (n == 0)
                break;
            total += n;
            if (total > MaxTotalSize) {
                *error = tooLarge;
                ok = false;
                break;
            }
            if (data.size() + n > MaxPartSize) {
                *error = QStringLiteral("%1: entry \"%2\" is too large").arg(path, info.name);
                ok = false;
                break;
            }
            data.append(chunk, int(n));
        }
        entry.close();
        if (ok && entry.getZipError() != 0) {
            *error = QStringLiteral("%1: entry \"%2\" is damaged (error %3)")
                         .arg(path, info.name)
                         .arg(entry.getZipError());
            ok = false;
        }
        if (ok) {
            setData(info.name, data);
            // The packed copy stands for the data only when its sizes agree with what was read.
            if (!packed.bytes.isNull() && packed.size == quint64(data.size()))
                m_packed.insert(info.name, packed);
        }
    }
    if (ok && zip.getZipError() != 0) {
        *error = QStringLiteral("%1: damaged zip archive (error %2)").arg(path).arg(zip.getZipError());
        ok = false;
    }
    zip.close();
    if (!ok) {
        m_names.clear();
        m_data.clear();
        m_packed.clear();
        m_folded.clear();
    }
    return ok;
}

bool Package::save(const QString &path, QString *error) const
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        QuaZip zip(&buffer);
        zip.setUtf8Enabled(true);
        if (!zip.open(QuaZip::mdCreate)) {
            *error = QStringLiteral("cannot create the zip archive (error %1)").arg(zip.getZipError());
            return false;
        }
        for (const QString &name : m_names) {
            QuaZipFile entry(&zip);
            QuaZipNewInfo info(name);
            info.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                QFileDevice::ReadOther);
            const auto packed = m_packed.constFind(name);
            const bool raw = packed != m_packed.constEnd();
            const QByteArray &data = raw ? packed->bytes : m_data[name];
            bool opened = false;
            if (raw) {
                info.uncompressedSize = ulong(packed->size);
                opened = entry.open(QIODevice::WriteOnly, info, nullptr, packed->crc, packed->method,
                                    packed->level, true);
            } else {
                // Parts are packed for speed rather than for the last bytes.
                opened = entry.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, Z_BEST_SPEED);
            }
            if (!opened || entry.write(data) != data.size()) {
                *error = QStringLiteral("cannot write the entry \"%1\"").arg(name);
                return false;
            }
            entry.close();
            if (entry.getZipError() != 0) {
                *error = QStringLiteral("cannot write the entry \"%1\"").arg(name);
                return false;
            }
        }
        zip.close();
        if (zip.getZipError() != 0) {
            *error = QStringLiteral("cannot finish the zip archive (error %1)").arg(zip.getZipError());
            return false;
        }
    }
    // Unbuffered: a buffered save file flushes at commit and takes a short
    // write (a full disk) for success, so the write itself must see it.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(bytes) != bytes.size() ||
        !file.commit()) {
        *error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool Package::contains(const QString &name) const
{
    return !find(name).isEmpty();
}

QString Package::find(const QString &name) const
{
    if (m_data.contains(name))
        return name;
    return m_folded.value(name.toLower());
}

QByteArray Package::data(const QString &name) const
{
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

QString Package::resolve(const QString &sourcePart, const QString &target)
{
    QString t = target;
    const int hash = t.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        t.truncate(hash);
    t.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList segments;
    if (!t.startsWith(QLatin1Char('/'))) {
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
        segments.append(QUrl::fromPercentEncoding(s.toUtf8()));
    }
    const QString name = segments.join(QLatin1Char('/'));
    return isSafeName(name) ? name : QString();
}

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

const Relationship *Relationships::byId(const QString &id) const
{
    for (const Relationship &rel : m_items) {
        if (rel.id == id)
            return &rel;
    }
    return nullptr;
}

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
    for (int i = m_items.size() - 1; i >= 0; --i) {
        if (m_items[i].id == id)
            m_items.remove(i);
    }
}

} // namespace QXlsx
