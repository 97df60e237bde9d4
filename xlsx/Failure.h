#pragma once

#include <QFileDevice>
#include <QString>

namespace QXlsx {

// Why the layer failed, as codes a caller words in its own language. The English account beside
// it (errorString()) keeps every detail, for the log.
struct Failure {
    enum Kind {
        None,
        // The file could not be opened, read or written: fileError (with Qt's text) or systemCode
        // (errno) tell why.
        File,
        NotAFile,    // a folder or a device in the file's place
        TooLarge,    // more than a workbook may hold
        NotZip,      // no zip archive at all (a cut one lacks its end record)
        DamagedZip,  // the archive's directory or an entry's data are damaged
        Unsupported, // encrypted entries, an archive split over several disks
        NotWorkbook, // a zip archive without a workbook in it
        // A part of the workbook is no well-formed XML or not what its place requires.
        DamagedContent,
        OutOfMemory,
    };
    Kind kind = None;
    QFileDevice::FileError fileError = QFileDevice::NoError;
    QString qtText;
    int systemCode = 0;

    static void set(Failure *failure, Kind kind)
    {
        if (failure)
            *failure = Failure{kind, QFileDevice::NoError, QString(), 0};
    }
    static void setFile(Failure *failure, const QFileDevice &file)
    {
        if (failure)
            *failure = Failure{File, file.error(), file.errorString(), 0};
    }
    static void setSystem(Failure *failure, int code)
    {
        if (failure)
            *failure = Failure{File, QFileDevice::NoError, QString(), code};
    }
};

} // namespace QXlsx
