#pragma once

#include <QByteArray>
#include <QString>

class HParameter;

// The INI configuration store as seen by the settings hooks. One hook serves
// both directions: it calls the same operations in the same order when saving
// and when loading; `writing` tells which one runs. When writing, the current
// values are recorded; when reading, they are replaced by the stored ones and
// left unchanged when nothing is stored.
class ConfiguratorBackend {
public:
    virtual ~ConfiguratorBackend();

    // Opens the store on `path` for writing (true) or reading (false). Always
    // returns true: a file that cannot be opened makes reads return their
    // defaults and writes come to nothing (close() then reports false).
    virtual bool open(bool write, const QString &path) = 0;
    // Finishes the file (the safe replacement when writing); false on any failure.
    virtual bool commit() = 0;
    // Commits when writing and releases the file; the result of commit() when
    // writing, true when reading.
    virtual bool close() = 0;

    // Writes value and returns it clamped, or reads the stored integer (0 when
    // missing) and returns it clamped: min(number, max), then max(that, min).
    virtual int syncInt(const QString &key, int value, int max, int min) = 0;

    // Starts a group "[name]"; false only when reading and the group is missing.
    virtual bool beginGroup(const QString &name) = 0;
    // Ends the group (a written group with no entries is left out of the file).
    virtual void endGroup() = 0;
    // Drops the entries written into the open group so far.
    virtual void clearGroup() = 0;

    // Array prefix "name\index\" put in front of every key until endArray().
    virtual void beginArray(const QString &name, int index) = 0;
    virtual void setArrayIndex(int index) = 0;
    virtual void endArray() = 0;

    // saveParametr when writing, loadParametr when reading.
    virtual void parameter(const QString &key, HParameter *p) = 0;
    virtual void saveParametr(const QString &key, HParameter *p) = 0;
    virtual void loadParametr(const QString &key, HParameter *p) = 0;
    virtual void saveParametrEncrypt(const QString &key, HParameter *p) = 0;
    virtual void loadParametrEncrypt(const QString &key, HParameter *p) = 0;

    // saveValue when writing, loadValue when reading.
    virtual void value(const QString &key, QString &text);
    virtual void saveValue(const QString &key, const QString &text) = 0;
    // text := the stored text; unchanged when the key is missing.
    virtual void loadValue(const QString &key, QString &text) = 0;

    // The open group's entries as stored ("key=value" lines): reading, text :=
    // them (empty when the group is missing); writing, they are written into
    // the group unchanged. Carries a group no one in the program reads.
    virtual void rawEntries(QByteArray &text);

    // Reading: the stored text of `key` does not read as its value (`why`);
    // the value is left as it was. The store names such values to the user.
    // `beyondLimits`: the text is a value of the row's kind that lies beyond the
    // limits the row has now; other values of the same file may still change them.
    virtual void noteUnread(const QString &key, const QString &text, const QString &why,
                            bool beyondLimits = false);

    // True while the store writes, false while it reads; set by open().
    bool writing = false;
};
