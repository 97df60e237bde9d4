#pragma once

#include "xlsx/XmlText.h"
#include "xlsx/ZipArchive.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

namespace QXlsx {

// The parts of an xlsx (OPC) package, read into memory by name.
class Package {
public:
    // Bounds on what a package may hold; larger inputs are refused.
    static constexpr qint64 MaxFileSize = 256LL * 1024 * 1024;
    static constexpr qint64 MaxPartSize = 64LL * 1024 * 1024;
    static constexpr qint64 MaxTotalSize = 256LL * 1024 * 1024;
    static constexpr int MaxParts = 10000;
    // Changed parts up to this size are saved stored: packing them takes longer than the save
    // itself, for a few tens of kilobytes a protocol is smaller. Larger parts are deflated.
    static constexpr int MaxStoredPartSize = 256 * 1024;

    // False with the reason in *error and, when asked for, in *failure.
    bool load(const QString &path, QString *error, Failure *failure = nullptr);
    bool save(const QString &path, QString *error, Failure *failure = nullptr) const;

    QStringList names() const { return m_names; }
    bool contains(const QString &name) const;
    // The stored name of a part, matched without regard to case as part names are.
    QString find(const QString &name) const;
    QByteArray data(const QString &name) const;
    void setData(const QString &name, const QByteArray &data);
    void remove(const QString &name);

    // Part name of a relationship target seen from a part; empty when it leaves the package.
    static QString resolve(const QString &sourcePart, const QString &target);
    // Name of the relationships part of a part ("" for the package: "_rels/.rels").
    static QString relationshipsName(const QString &part);
    static bool isSafeName(const QString &name);

private:
    void clear();

    QStringList m_names;
    QHash<QString, QByteArray> m_data;
    // Entries as packed in the file read: saved again without packing them anew as long as
    // their data are unchanged.
    QHash<QString, ZipPacked> m_packed;
    QHash<QString, QString> m_folded; // name in lower case -> stored name
};

struct Relationship {
    QString id;
    QString type;
    QString target;
    bool external = false;
    XmlAttributes attributes;
};

// A relationships part.
class Relationships {
public:
    bool parse(const QByteArray &data, const QString &partName, QString *error);
    QByteArray toXml() const;
    const QVector<Relationship> &items() const { return m_items; }
    const Relationship *byId(const QString &id) const;
    const Relationship *byType(const QString &typeSuffix) const;
    void removeId(const QString &id);

private:
    QVector<Relationship> m_items;
    QString m_prefix;
    XmlNamespaces m_namespaces;
};

} // namespace QXlsx
