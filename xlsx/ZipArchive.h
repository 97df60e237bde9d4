#pragma once

#include "xlsx/Failure.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <memory>

// A zip container held in memory, as an xlsx (OPC) package needs it: stored and deflated
// entries, zip64 records and data descriptors on reading; plain zip on writing.
namespace QXlsx {

enum ZipMethod { ZipStored = 0, ZipDeflated = 8 };

// The bytes of an entry as packed in an archive, with what they unpack to.
struct ZipPacked {
    QByteArray bytes;
    quint32 crc = 0;
    quint64 size = 0; // unpacked
    int method = ZipStored;
};

// An entry listed by the central directory of an archive.
struct ZipItem {
    QString name;
    int method = ZipStored;
    quint32 crc = 0;
    quint64 size = 0;
    quint64 packedSize = 0;
    qint64 dataOffset = 0; // of the packed bytes in the archive
};

// Lists the entries of an archive. Each entry's local header is checked and its packed bytes lie
// before the central directory; no two entries overlap. False with the reason in *error ("not a zip archive"
// when the end record is missing); at most maxEntries entries are accepted.
bool readZipDirectory(const QByteArray &archive, int maxEntries, QVector<ZipItem> *items, QString *error,
                      Failure *failure = nullptr);

// Unpacks entries one after another through one inflate stream.
class ZipInflater {
public:
    ZipInflater();
    ~ZipInflater();
    ZipInflater(const ZipInflater &) = delete;
    ZipInflater &operator=(const ZipInflater &) = delete;

    // The data of an entry: exactly packed.size bytes whose CRC is packed.crc; false with the
    // reason in *error when the bytes are damaged, of another size or fail the check.
    bool unpack(const ZipPacked &packed, QByteArray *data, QString *error);

private:
    struct Stream;
    std::unique_ptr<Stream> m_stream;
};

// Builds an archive as a list of pieces to be written one after another: headers, and the bytes of
// each entry as they are held (nothing is copied into one archive). Changed data are stored as they
// are or deflated through one stream at the fastest level; packed entries are taken as they are.
class ZipWriter {
public:
    ZipWriter();
    ~ZipWriter();
    ZipWriter(const ZipWriter &) = delete;
    ZipWriter &operator=(const ZipWriter &) = delete;

    bool addData(const QString &name, const QByteArray &data);
    bool addStored(const QString &name, const QByteArray &data);
    bool addPacked(const QString &name, const ZipPacked &packed);
    // Ends the archive with its central directory; its pieces are moved out of the writer.
    bool finish(QVector<QByteArray> *pieces);
    QString errorString() const { return m_error; }
    Failure::Kind failureKind() const { return m_kind; }

private:
    struct Record {
        QByteArray name;
        quint16 flags = 0;
        quint16 method = 0;
        quint32 crc = 0;
        quint64 packedSize = 0;
        quint64 size = 0;
        quint64 offset = 0;
    };
    struct Stream;

    // The local header and the packed bytes of an entry.
    bool addEntry(const QString &name, int method, quint32 crc, quint64 size, const QByteArray &packed);
    // False with a message when bytes more would make the archive too large to hold.
    bool fits(qint64 bytes);

    QVector<QByteArray> m_pieces;
    QByteArray m_head; // headers written since the last piece of data
    qint64 m_size = 0; // of the archive so far
    QVector<Record> m_records;
    std::unique_ptr<Stream> m_stream;
    quint16 m_dosTime = 0;
    quint16 m_dosDate = 0;
    QString m_error;
    Failure::Kind m_kind = Failure::None;
};

} // namespace QXlsx
