#pragma once

#include "framework/ConfiguratorBackend.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>

class QFile;

// The INI store: a line-based text file of groups "[name]" with entries
// "key=value", written group by group and replaced safely (the new text goes
// to path + ".save"; only when it is complete does the old file move to
// path + ".delete" and the save file take the target name).
//
// Values that hold a line end are written as "@Lines(...)" with "\\", "\n"
// and "\r" escaped as \\, \n and \r, so they survive a save and a load.
class ConfiguratorBackendDirect : public ConfiguratorBackend {
    Q_DECLARE_TR_FUNCTIONS(ConfiguratorBackendDirect)

public:
    ConfiguratorBackendDirect();
    ~ConfiguratorBackendDirect() override;

    bool open(bool write, const QString &path) override;
    bool commit() override;
    bool close() override;
    int syncInt(const QString &key, int value, int max, int min) override;
    bool beginGroup(const QString &name) override;
    void endGroup() override;
    void clearGroup() override;
    void beginArray(const QString &name, int index) override;
    void setArrayIndex(int index) override;
    void endArray() override;
    void parameter(const QString &key, HParameter *p) override;
    void saveParametr(const QString &key, HParameter *p) override;
    void loadParametr(const QString &key, HParameter *p) override;
    void saveParametrEncrypt(const QString &key, HParameter *p) override;
    void loadParametrEncrypt(const QString &key, HParameter *p) override;
    void saveValue(const QString &key, const QString &text) override;
    void loadValue(const QString &key, QString &text) override;
    void noteUnread(const QString &key, const QString &text, const QString &why,
                    bool beyondLimits = false) override;
    void rawEntries(QByteArray &text) override;

    // True once a step of the current exchange failed.
    bool hasError() const { return m_error; }
    // What failed first since open(), for the message to the user; empty without error.
    QString errorString() const { return m_errorString; }
    // The file a read actually came from: the path, or, after a save was
    // interrupted between its renames, path + ".save".
    QString sourcePath() const { return m_sourcePath; }
    // Every file is read as another editor may leave it: CR LF and a lone CR as
    // line ends, a UTF-8 byte order mark as nothing, blanks around a group's
    // header and empty lines inside a group ignored (a group runs to the next
    // header). A hand-edited file (this on) is not taken with CR alone.
    void setHandEditedRead(bool on) { m_handEdited = on; }

    // A stored value that did not read since open(): its group, key (with the
    // array prefix), text and the reason.
    struct UnreadValue {
        QString group;
        QString key;
        QString text;
        QString why;
        bool beyondLimits = false;
    };
    const QVector<UnreadValue> &unreadValues() const { return m_unread; }
    // "[SETTINGS] prModbusTcpPort=1,601: не целое число", one line per value.
    QString unreadText() const;

    struct FileLine {
        int number = 0; // from 1
        QString text;   // without the blanks around it
        bool header = false;
        QString group;         // the header above it ("[name]"), empty before the first
        bool keyTaken = false; // a line of the group with the same key was read
    };
    // Reading: why the file's text is not one the reader can take whole
    // (formProblemOf; CR alone only for a hand-edited file); empty when it is.
    QString formProblem() const { return m_formProblem; }
    // Reading: the file's lines, not blank, that no read took so far (a group
    // header found, an entry read, a group carried whole), in file order.
    QVector<FileLine> untakenLines() const;

    // Value text as stored, from QVariant's text form ("@" doubled in front,
    // line ends escaped).
    static QString variantToString(const QVariant &value);
    // The value of a stored text (the "@" forms resolved).
    static QVariant stringToVariant(const QString &text);

    void writeEntry(const QString &key, const QVariant &value);
    QVariant readEntry(const QString &key, const QVariant &defaultValue);

    // Why a file's bytes are not a text the reader takes whole: UTF-16 (with or
    // without its byte order mark), NUL bytes, a last line without its line end
    // (a cut file, cut inside a key or a number too), a group header given twice;
    // with strictLineEnds also CR without LF. Empty when the text is whole.
    static QString formProblemOf(const QByteArray &content, bool strictLineEnds);
    // "вне пределов min … max": why a stored value beyond its row's limits is not taken.
    static QString limitsText(const QString &minimum, const QString &maximum);
    // Why a number read for a numeric row (double or integer) is not taken: it did not read
    // (`read` false, or not finite) or lies beyond the row's limits (`beyondLimits` set then).
    // Empty when it is taken, and for rows of other kinds.
    static QString numberProblem(const HParameter *p, bool read, double value, bool *beyondLimits = nullptr);

private:
    void setError(const QString &text);
    void rebuildPrefix();
    bool appendToGroup(const QByteArray &line, const char *overflowWarning);
    bool nextLine(QByteArray &out);
    bool isHeader(const QByteArray &line, const QByteArray &wanted) const;
    void markTaken(int offset);

    QFile *m_file = nullptr;
    bool m_error = false;
    bool m_replacing = false;
    QString m_path;
    QString m_groupHeader;
    QString m_keyPrefix;
    QList<QPair<QString, QString>> m_arrayStack;
    QByteArray m_groupText;
    QByteArray m_line;
    QByteArray m_searchKey;
    int m_searchPos = 0;

    bool m_committed = false;
    QString m_errorString;
    QString m_sourcePath;
    bool m_handEdited = false;
    QString m_formProblem;
    // Reading: the whole file and the offset of the next line to read.
    QByteArray m_content;
    int m_readPos = 0;
    // Reading a hand-edited file: where each line starts, whether a read took
    // it, and for each line of the open group its offsets in the group text and
    // in the file.
    QVector<int> m_lineStarts;
    QVector<bool> m_taken;
    QVector<QPair<int, int>> m_groupLines;
    QVector<UnreadValue> m_unread;
};
