#pragma once

#include <QString>
#include <QtGlobal>

class QFile;

// One 16-byte value of an archive record: a state (0 valid) and the value.
struct ArchiveValueSlot {
    quint8 state = 0;
    double value = 0;
};

// Clears size bytes of field and copies at most size - 1 bytes of the UTF-8
// text into it, so that the field always ends with a zero byte.
void copyToFixedText(char *field, int size, const QString &text);
// The UTF-8 text of field up to its first zero byte, at most size bytes.
QString fixedTextToString(const char *field, int size);

// The header of a calibrator archive file (little-endian on disk). At most
// StoredSize bytes of it are kept; fields the file does not hold keep their
// defaults.
struct ArchiveHeader {
    static constexpr int StoredSize = 352;
    static constexpr int MinimumSize = 16;

    ArchiveHeader();

    bool isVerification() const { return kind == 2 || kind == 3; }
    bool hasMainSecond() const;
    bool hasAuxSecond() const { return auxSignal == 2; }

    // Fills the fields from the first `length` bytes of data (at most
    // StoredSize); the rest keep the defaults.
    void parse(const char *data, int length);

    quint64 number = 0;
    qint64 headerLength = 0;
    qint64 recordSize = 0;
    qint64 archiveTime = 0;
    quint8 kind = 0;
    quint8 mainSignal = 255;
    quint8 auxSignal = 255;
    quint8 referenceSignal = 255;
    quint8 relay = 255;
    quint8 reserved = 255;
    quint8 mainDecimals = 5;
    quint8 auxDecimals = 5;
    quint8 referenceDecimals = 5;
    char mainUnits[20];
    char auxUnits[20];
    char referenceUnits[20];
    char mainUnits2[20];
    char auxUnits2[20];
    char errorUnits[20];
    char text1[30];
    char text2[30];
};

// One reading of an archive file.
struct ArchiveRecord {
    static constexpr int StoredSize = 152;

    // Fills the fields from the first `length` bytes of data (at most
    // StoredSize); the rest read as zero.
    void parse(const char *data, int length);

    qint64 time = 0;
    quint8 relayState = 0;
    ArchiveValueSlot aux;
    ArchiveValueSlot aux2;
    ArchiveValueSlot main;
    ArchiveValueSlot main2;
    ArchiveValueSlot reference;
    ArchiveValueSlot error;
    ArchiveValueSlot errorLimit;
};

namespace ArchiveFile {

// Reads the header of the file at path over a fresh default header; the one form check of an
// archive file: it is used whole or refused whole. False (reason, when given, says why in the
// user's words) when its name is not its decimal header number, it cannot be opened, its header
// length is under 16 bytes or beyond the file's end, its record size is not 1 to 152 bytes, or
// it ends inside a record. recordCount gets the number of records.
bool readHeader(const QString &path, ArchiveHeader *header, qint64 *recordCount = nullptr,
                QString *reason = nullptr);

// Reads record `index` (from 0) of an open file; false when the file does not
// hold the whole record or the header's record size is not 1 to 152 bytes.
bool readRecord(QFile &file, const ArchiveHeader &header, qint64 index, ArchiveRecord *record);

// The text of a value slot: the value with its decimals and units, or what
// its state says.
QString slotText(const ArchiveValueSlot &slot, int decimals, const QString &units);

} // namespace ArchiveFile
