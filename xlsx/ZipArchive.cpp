/*
 * Reads a zip archive held in memory and writes one as a list of byte pieces. For reading,
 * readZipDirectory finds the end record, walks the central directory and returns entries with
 * checked data offsets; ZipInflater::unpack then turns an entry's packed bytes into data and
 * compares the CRC. For writing, the three add calls of ZipWriter meet in addEntry, which emits
 * the local header and keeps a record, and finish turns the records into the central directory.
 * Inflater and writer each keep one zlib stream, set up on first use and reset for later entries,
 * so one object cannot serve two threads at once.
 */
#include "xlsx/ZipArchive.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <ctime>
#include <utility>

namespace QXlsx {

namespace {

// Signatures are compared as little-endian numbers: this one stands in the file as the bytes 50 4B
// 03 04.
constexpr quint32 LocalSignature = 0x04034b50;
constexpr quint32 CentralSignature = 0x02014b50;
constexpr quint32 EndSignature = 0x06054b50;
constexpr quint32 End64Signature = 0x06064b50;
constexpr quint32 Locator64Signature = 0x07064b50;
// The sizes cover the fixed part of each record; names, extra fields and comments come on top.
constexpr qint64 LocalSize = 30;
constexpr qint64 CentralSize = 46;
constexpr qint64 EndSize = 22;
constexpr qint64 End64Size = 56;
constexpr qint64 Locator64Size = 20;
// A 32-bit header field with this value says that the real number is in the zip64 extra field.
constexpr quint32 Saturated32 = 0xFFFFFFFFu;
constexpr quint16 Zip64ExtraId = 0x0001;
constexpr quint16 FlagEncrypted = 0x0001;
constexpr quint16 FlagStrongEncryption = 0x0040;
constexpr quint16 FlagUtf8 = 0x0800;
// Version 2.0 (deflate); made on Unix, so that the attributes carry the file mode.
constexpr quint16 VersionNeeded = 20;
constexpr quint16 VersionMadeBy = (3 << 8) | 20;
constexpr quint32 RegularFileMode = 0100644;

quint16 get16(const uchar *p)
{
    return quint16(p[0] | p[1] << 8);
}

// Each byte is widened before the shift; a plain uchar would become a signed int, which a top byte
// of 0x80 or more overflows when shifted by 24. The caller makes sure that four bytes can be read.
quint32 get32(const uchar *p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint64 get64(const uchar *p)
{
    return quint64(get32(p)) | quint64(get32(p + 4)) << 32;
}

void put16(char *p, quint16 v)
{
    p[0] = char(v & 0xFF);
    p[1] = char(v >> 8);
}

void put32(char *p, quint32 v)
{
    put16(p, quint16(v & 0xFFFF));
    put16(p + 2, quint16(v >> 16));
}

// The fields of the zip64 extended information that the central header saturated, in their order.
bool readZip64Extra(const uchar *extra, qint64 length, quint64 *size, quint64 *packedSize, quint64 *offset)
{
    // The three pointers are both input and output: they come in with the 32-bit values of the
    // central header and are replaced only where those are saturated.
    const uchar *end = extra + length;
    while (end - extra >= 4) {
        const quint16 id = get16(extra);
        const qint64 n = get16(extra + 2);
        // A block that claims more bytes than are left ends the walk, and the final check decides.
        if (end - extra - 4 < n)
            break;
        if (id == Zip64ExtraId) {
            const uchar *f = extra + 4;
            const uchar *fEnd = f + n;
            // The block holds values only for saturated fields, packed without gaps. If size and
            // offset are saturated but packedSize is 500, size is read from byte 0 and offset from
            // byte 8.
            for (quint64 *v : {size, packedSize, offset}) {
                if (*v != Saturated32)
                    continue;
                if (fEnd - f < 8)
                    return false;
                *v = get64(f);
                f += 8;
            }
            return true;
        }
        extra += 4 + n;
    }
    // Without a zip64 block the header values must stand on their own, so a saturated one means
    // failure.
    return *size != Saturated32 && *packedSize != Saturated32 && *offset != Saturated32;
}

} // namespace

// Each return of false leaves *items empty, so a caller does not see a partial listing.
bool readZipDirectory(const QByteArray &archive, int maxEntries, QVector<ZipItem> *items, QString *error,
                      Failure *failure)
{
    items->clear();
    // Damage is the preset kind; the returns below change it only for other causes, and success
    // resets it at the end.
    Failure::set(failure, Failure::DamagedZip);
    const auto *data = reinterpret_cast<const uchar *>(archive.constData());
    const qint64 size = archive.size();
    // The end record closes the archive; only its comment of at most 65535 bytes may follow it.
    qint64 end = -1;
    // Searching backwards finds the record nearest the end whose comment still fits in the file.
    // With fewer than 22 bytes p starts negative and the loop does not run.
    for (qint64 p = size - EndSize; p >= 0 && p >= size - EndSize - 0xFFFF; --p) {
        if (data[p] == 0x50 && get32(data + p) == EndSignature &&
            p + EndSize + get16(data + p + 20) <= size) {
            end = p;
            break;
        }
    }
    if (end < 0) {
        *error = QStringLiteral("not a zip archive");
        Failure::set(failure, Failure::NotZip);
        return false;
    }
    const uchar *e = data + end;
    quint64 disk = get16(e + 4);
    quint64 directoryDisk = get16(e + 6);
    quint64 diskCount = get16(e + 8);
    quint64 count = get16(e + 10);
    quint64 directorySize = get32(e + 12);
    quint64 directoryOffset = get32(e + 16);
    quint64 limit = quint64(end); // the directory ends before the end records
    // The zip64 locator, when there is one, sits in the 20 bytes directly before the end record
    // and gives the offset of the zip64 end record, whose wider fields then replace all those read
    // above.
    if (end >= Locator64Size && get32(e - Locator64Size) == Locator64Signature) {
        const uchar *locator = e - Locator64Size;
        const quint64 at = get64(locator + 8);
        const quint64 before = quint64(end - Locator64Size);
        // The order matters: at > before is ruled out first, so the unsigned subtraction cannot
        // wrap, and 56 readable bytes are assured before the signature is read.
        if (at > before || before - at < quint64(End64Size) || get32(data + at) != End64Signature) {
            *error = QStringLiteral("damaged zip archive: the zip64 end record is missing");
            return false;
        }
        const uchar *z = data + at;
        disk = get32(z + 16);
        directoryDisk = get32(z + 20);
        diskCount = get64(z + 24);
        count = get64(z + 32);
        directorySize = get64(z + 40);
        directoryOffset = get64(z + 48);
        limit = at;
    }
    if (disk != 0 || directoryDisk != 0 || diskCount != count) {
        *error = QStringLiteral("zip archives split over several disks are not read");
        Failure::set(failure, Failure::Unsupported);
        return false;
    }
    // Written with a subtraction because offset plus size could wrap in 64 bits. An entry takes at
    // least 46 directory bytes, so a directory of 460 bytes cannot list more than 10.
    if (directoryOffset > limit || directorySize > limit - directoryOffset ||
        count > directorySize / quint64(CentralSize)) {
        *error = QStringLiteral("damaged zip archive: the central directory lies outside the file");
        return false;
    }
    // This comes before the reserve calls, so the count in the file cannot make them allocate for
    // more than maxEntries items.
    if (count > quint64(maxEntries)) {
        *error = QStringLiteral("too many entries");
        Failure::set(failure, Failure::TooLarge);
        return false;
    }
    items->reserve(int(count));
    // Where each entry lies, from its local header to the end of its packed bytes.
    QVector<std::pair<quint64, quint64>> spans;
    spans.reserve(int(count));
    const uchar *c = data + directoryOffset;
    const uchar *directoryEnd = c + directorySize;
    for (quint64 i = 0; i < count; ++i) {
        if (directoryEnd - c < CentralSize || get32(c) != CentralSignature) {
            *error = QStringLiteral("damaged zip archive: the central directory is cut short");
            items->clear();
            return false;
        }
        const quint16 flags = get16(c + 8);
        const qint64 nameLength = get16(c + 28);
        const qint64 extraLength = get16(c + 30);
        const qint64 commentLength = get16(c + 32);
        // The three variable parts follow the fixed 46 bytes. An entry named xl/workbook.xml (15
        // bytes) without extra field or comment takes 61, and c moves on by that much at the end
        // of the loop.
        if (directoryEnd - c - CentralSize < nameLength + extraLength + commentLength) {
            *error = QStringLiteral("damaged zip archive: the central directory is cut short");
            items->clear();
            return false;
        }
        ZipItem item;
        item.name = QString::fromUtf8(reinterpret_cast<const char *>(c + CentralSize), int(nameLength));
        item.method = get16(c + 10);
        item.crc = get32(c + 16);
        item.packedSize = get32(c + 20);
        item.size = get32(c + 24);
        quint64 offset = get32(c + 42);
        if (!readZip64Extra(c + CentralSize + nameLength, extraLength, &item.size, &item.packedSize,
                            &offset)) {
            *error = QStringLiteral("damaged zip archive: entry \"%1\" lacks its zip64 sizes").arg(item.name);
            items->clear();
            return false;
        }
        if (flags & (FlagEncrypted | FlagStrongEncryption)) {
            *error = QStringLiteral("entry \"%1\" is encrypted").arg(item.name);
            Failure::set(failure, Failure::Unsupported);
            items->clear();
            return false;
        }
        // The local header repeats the name and may carry extra fields of its own; the sizes of
        // the central directory hold (they may stand in a data descriptor behind the data).
        quint64 dataOffset = 0;
        // The first two tests keep the subtraction from wrapping and assure 30 readable bytes
        // before the signature and the lengths are read.
        if (offset <= directoryOffset && directoryOffset - offset >= quint64(LocalSize) &&
            get32(data + offset) == LocalSignature) {
            // Name and extra lengths come from the local header itself, since its extra field may
            // differ from the central one. At offset 0 with a 15-byte name and no extra field the
            // data begin at 45.
            dataOffset = offset + LocalSize + get16(data + offset + 26) + get16(data + offset + 28);
        }
        // A data offset that was found is at least 30, so 0 can stand for a local header that
        // failed the tests above.
        if (dataOffset == 0 || dataOffset > directoryOffset ||
            item.packedSize > directoryOffset - dataOffset) {
            *error = QStringLiteral("damaged zip archive: the data of entry \"%1\" lie outside the file")
                         .arg(item.name);
            items->clear();
            return false;
        }
        item.dataOffset = qint64(dataOffset);
        items->append(item);
        spans.append({offset, dataOffset + item.packedSize});
        c += CentralSize + nameLength + extraLength + commentLength;
    }
    // Entries sharing their bytes would let a small file unpack to many times its size.
    std::sort(spans.begin(), spans.end());
    // Once sorted by start, comparing neighbours is enough: as long as no pair overlaps, the ends
    // rise along with the starts. Spans 0-100 and 100-250 pass, as the end is exclusive; 0-100 and
    // 99-250 do not.
    for (int i = 1; i < spans.size(); ++i) {
        if (spans[i].first < spans[i - 1].second) {
            *error = QStringLiteral("damaged zip archive: entries overlap");
            items->clear();
            return false;
        }
    }
    Failure::set(failure, Failure::None);
    return true;
}

struct ZipInflater::Stream {
    z_stream z{};
    // Set only after the zlib setup succeeded, so that the destructor does not end a stream that
    // was never started.
    bool ready = false;
    ~Stream()
    {
        if (ready)
            inflateEnd(&z);
    }
};

ZipInflater::ZipInflater() : m_stream(new Stream) {}

// Defaulted here rather than in the header, because unique_ptr needs the complete Stream to delete
// it.
ZipInflater::~ZipInflater() = default;

// On failure *data keeps its former content, except after a CRC mismatch, which clears it.
bool ZipInflater::unpack(const ZipPacked &packed, QByteArray *data, QString *error)
{
    // The size must fit the int that QByteArray takes; the casts below depend on it.
    if (packed.size > quint64(INT_MAX - 1)) {
        *error = QStringLiteral("too large");
        return false;
    }
    const int size = int(packed.size);
    if (packed.method == ZipStored) {
        if (packed.bytes.size() != size) {
            *error = QStringLiteral("its stored size differs from its size");
            return false;
        }
        *data = packed.bytes;
    } else if (packed.method == ZipDeflated) {
        z_stream &z = m_stream->z;
        if (!m_stream->ready) {
            // Negative window bits select raw deflate data without zlib header and trailer, which
            // is how zip stores them. The largest window also reads streams made with a smaller
            // one.
            if (inflateInit2(&z, -MAX_WBITS) != Z_OK) {
                *error = QStringLiteral("out of memory");
                return false;
            }
            m_stream->ready = true;
        } else {
            // The reset clears total_out, which the size checks below rely on, and keeps the
            // allocated memory.
            inflateReset(&z);
        }
        // The buffer is left unfilled for speed; it is handed out only when total_out equals size,
        // so each byte has been written.
        QByteArray out(size, Qt::Uninitialized);
        // One spare byte shows data running on past the declared size.
        char spare = 0;
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(packed.bytes.constData()));
        z.avail_in = uInt(packed.bytes.size());
        // An entry of size 0 still needs room for one byte, or data it should not have would go
        // unnoticed.
        z.next_out = reinterpret_cast<Bytef *>(size > 0 ? out.data() : &spare);
        z.avail_out = size > 0 ? uInt(size) : 1;
        int rc = inflate(&z, Z_FINISH);
        // A full buffer does not tell whether the stream has ended. The second call either reads
        // the end marker or writes to spare: with a declared size of 5 and 6 bytes packed,
        // total_out becomes 6 and the next test refuses the entry.
        if (rc != Z_STREAM_END && size > 0 && z.avail_out == 0) {
            z.next_out = reinterpret_cast<Bytef *>(&spare);
            z.avail_out = 1;
            rc = inflate(&z, Z_FINISH);
        }
        if (z.total_out > uLong(size)) {
            *error = QStringLiteral("it holds more than its declared size");
            return false;
        }
        if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT) {
            *error = QStringLiteral("its packed data are invalid");
            return false;
        }
        // What remains here is input that ran out before the end marker, or a stream that ended
        // short of the declared size.
        if (rc != Z_STREAM_END || z.total_out < uLong(size)) {
            *error = QStringLiteral("its packed data end early");
            return false;
        }
        *data = std::move(out);
    } else {
        *error =
            QStringLiteral("it is packed with method %1, which a workbook does not use").arg(packed.method);
        return false;
    }
    // The CRC covers the unpacked data, so one check serves both methods.
    if (crc32(0, reinterpret_cast<const Bytef *>(data->constData()), uInt(data->size())) != packed.crc) {
        *error = QStringLiteral("its check sum (CRC) does not match");
        data->clear();
        return false;
    }
    return true;
}

struct ZipWriter::Stream {
    z_stream z{};
    bool ready = false;
    ~Stream()
    {
        if (ready)
            deflateEnd(&z);
    }
};

ZipWriter::ZipWriter() : m_stream(new Stream)
{
    // Every entry gets the local time of the save; the clock is read once. localtime_r reads the
    // time zone once per process, where QDateTime looks at the zone file at every call.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local))
        return; // no time: entries carry none (0)
    // The DOS format counts years from 1980 in seven bits, which ends at 2107; a clock outside
    // that range is clamped.
    const int year = qBound(1980, local.tm_year + 1900, 2107);
    m_dosDate = quint16(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    // Seconds are stored halved to fit five bits, and a leap second is held at 59. 13:45:30 gives
    // 13 << 11 | 45 << 5 | 15 = 28079.
    m_dosTime = quint16((local.tm_hour << 11) | (local.tm_min << 5) | (qMin(local.tm_sec, 59) / 2));
}

ZipWriter::~ZipWriter() = default;

bool ZipWriter::fits(qint64 bytes)
{
    // The archive stays well below what a byte array can hold.
    if (m_size + bytes + 1024 > INT_MAX / 2) {
        m_error = QStringLiteral("the workbook is too large for a zip archive");
        m_kind = Failure::TooLarge;
        return false;
    }
    return true;
}

// The checks come before the first change to m_head, m_pieces and m_records, so a refused entry
// leaves the archive as it was.
bool ZipWriter::addEntry(const QString &name, int method, quint32 crc, quint64 size, const QByteArray &packed)
{
    Record record;
    record.name = name.toUtf8();
    if (record.name.isEmpty() || record.name.size() > 0xFFFF) {
        m_error = QStringLiteral("bad entry name \"%1\"").arg(name);
        m_kind = Failure::DamagedContent;
        return false;
    }
    if (!fits(qint64(packed.size()) + LocalSize + record.name.size()))
        return false;
    bool ascii = true;
    for (const char ch : qAsConst(record.name))
        ascii = ascii && uchar(ch) < 0x80;
    // ASCII names have the same bytes in UTF-8 and the older zip encodings, so only other names
    // need the flag.
    record.flags = ascii ? 0 : FlagUtf8;
    record.method = quint16(method);
    record.crc = crc;
    record.size = size;
    record.packedSize = quint64(packed.size());
    // Taken before the header is appended: it is the position of the local header, which the
    // central directory must point to.
    record.offset = quint64(m_size);
    if (size > Saturated32 - 1 || record.offset > Saturated32 - 1 || m_records.size() >= 0xFFFF) {
        m_error = QStringLiteral("the workbook is too large for a zip archive");
        m_kind = Failure::TooLarge;
        return false;
    }
    // CRC and sizes are known by now, so they go straight into the local header and no data
    // descriptor follows the data.
    char h[LocalSize];
    put32(h, LocalSignature);
    put16(h + 4, VersionNeeded);
    put16(h + 6, record.flags);
    put16(h + 8, record.method);
    put16(h + 10, m_dosTime);
    put16(h + 12, m_dosDate);
    put32(h + 14, crc);
    put32(h + 18, quint32(record.packedSize));
    put32(h + 22, quint32(size));
    put16(h + 26, quint16(record.name.size()));
    put16(h + 28, 0);
    m_head.append(h, int(LocalSize));
    m_head.append(record.name);
    // Headers gather in m_head until there are data to follow them. An empty entry adds no piece,
    // so its header ends up in front of the next one in the same piece.
    if (!packed.isEmpty()) {
        m_pieces.append(m_head);
        m_head.clear();
        m_pieces.append(packed);
    }
    // Includes headers still waiting in m_head. This must match the emitted bytes exactly, as
    // later offsets are taken from it.
    m_size += LocalSize + record.name.size() + packed.size();
    m_records.append(record);
    return true;
}

// Nothing is unpacked or verified here; CRC, size and method go into the headers as the caller
// gives them.
bool ZipWriter::addPacked(const QString &name, const ZipPacked &packed)
{
    return addEntry(name, packed.method, packed.crc, packed.size, packed.bytes);
}

bool ZipWriter::addStored(const QString &name, const QByteArray &data)
{
    const auto *in = reinterpret_cast<const Bytef *>(data.constData());
    return addEntry(name, ZipStored, crc32(0, in, uInt(data.size())), quint64(data.size()), data);
}

bool ZipWriter::addData(const QString &name, const QByteArray &data)
{
    z_stream &z = m_stream->z;
    if (!m_stream->ready) {
        // Parts are packed for speed rather than for the last bytes. A 16 KB window and a smaller
        // hash pack sheet XML, whose rows repeat within a few hundred bytes, as tightly as the
        // defaults do with 100 KB of memory instead of 270 KB, taken fresh at every save.
        if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -14, 6, Z_DEFAULT_STRATEGY) != Z_OK) {
            m_error = QStringLiteral("out of memory");
            m_kind = Failure::OutOfMemory;
            return false;
        }
        m_stream->ready = true;
    } else {
        deflateReset(&z);
    }
    // Deflated into room for the worst case.
    const qint64 bound = qint64(deflateBound(&z, uLong(data.size())));
    // Checked before the allocation, which also keeps the bound within int.
    if (!fits(bound))
        return false;
    QByteArray packed(int(bound), Qt::Uninitialized);
    const auto *in = reinterpret_cast<const Bytef *>(data.constData());
    z.next_in = const_cast<Bytef *>(in);
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(packed.data());
    z.avail_out = uInt(bound);
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) {
        m_error = QStringLiteral("cannot pack the entry \"%1\"").arg(name);
        m_kind = Failure::OutOfMemory;
        return false;
    }
    packed.truncate(int(z.total_out));
    // CRC and size describe the data before packing, as unpack expects them.
    return addEntry(name, ZipDeflated, crc32(0, in, uInt(data.size())), quint64(data.size()), packed);
}

bool ZipWriter::finish(QVector<QByteArray> *pieces)
{
    // Must be read before the loop, which adds the directory's own bytes to m_size.
    const quint64 directoryOffset = quint64(m_size);
    for (const Record &r : qAsConst(m_records)) {
        char h[CentralSize];
        put32(h, CentralSignature);
        put16(h + 4, VersionMadeBy);
        put16(h + 6, VersionNeeded);
        put16(h + 8, r.flags);
        put16(h + 10, r.method);
        put16(h + 12, m_dosTime);
        put16(h + 14, m_dosDate);
        put32(h + 16, r.crc);
        put32(h + 20, quint32(r.packedSize));
        put32(h + 24, quint32(r.size));
        put16(h + 28, quint16(r.name.size()));
        put16(h + 30, 0); // extra field
        put16(h + 32, 0); // comment
        put16(h + 34, 0); // disk
        put16(h + 36, 0); // internal attributes
        // The upper 16 bits of the external attributes hold the Unix file mode, here a regular
        // file with mode 644.
        put32(h + 38, RegularFileMode << 16);
        put32(h + 42, quint32(r.offset));
        m_head.append(h, int(CentralSize));
        m_head.append(r.name);
        m_size += CentralSize + r.name.size();
    }
    const quint64 directorySize = quint64(m_size) - directoryOffset;
    if (directoryOffset > Saturated32 - 1 || directorySize > Saturated32 - 1) {
        m_error = QStringLiteral("the workbook is too large for a zip archive");
        m_kind = Failure::TooLarge;
        return false;
    }
    char h[EndSize];
    put32(h, EndSignature);
    put16(h + 4, 0);
    put16(h + 6, 0);
    // Entries on this disk and entries in total: the same number for an archive in one part, and
    // readZipDirectory refuses archives where they differ.
    put16(h + 8, quint16(m_records.size()));
    put16(h + 10, quint16(m_records.size()));
    put32(h + 12, quint32(directorySize));
    put32(h + 16, quint32(directoryOffset));
    put16(h + 20, 0);
    m_head.append(h, int(EndSize));
    m_size += EndSize;
    // The last piece holds the headers of trailing empty entries, if any, then the directory and
    // the end record.
    m_pieces.append(m_head);
    *pieces = std::move(m_pieces);
    // Clearing the state lets the writer begin another archive at offset 0; the deflate stream and
    // the time stamp are kept.
    m_pieces.clear();
    m_head.clear();
    m_records.clear();
    m_size = 0;
    return true;
}

} // namespace QXlsx
