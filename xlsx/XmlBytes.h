#pragma once

#include "xlsx/XmlText.h"

#include <QByteArray>
#include <QString>

#include <cstring>

namespace QXlsx {

// Markup written as UTF-8 straight into one byte array, in room taken ahead: a part's text is
// built without a UTF-16 copy of it and without a piece of text per element.
class XmlBytes {
public:
    explicit XmlBytes(int capacity);

    void add(char c)
    {
        *room(1) = c;
        ++m_size;
    }
    void add(const char *text, int size)
    {
        std::memcpy(room(size), text, size_t(size));
        m_size += size;
    }
    template <int N> void add(const char (&literal)[N]) { add(literal, N - 1); }
    void add(const QByteArray &bytes) { add(bytes.constData(), bytes.size()); }
    void add(const QString &text) { addText(text.constData(), text.size(), Plain); }
    void add(const QStringRef &text) { addText(text.constData(), text.size(), Plain); }
    // Escaped as Xml::escapeText and Xml::escapeAttribute escape.
    void addEscapedText(const QString &text) { addText(text.constData(), text.size(), Content); }
    void addEscapedAttribute(const QString &text) { addText(text.constData(), text.size(), Attribute); }
    void addNumber(qint64 number);
    // "A1" notation; a column past the last one a sheet has is cut to its last four letters.
    void addReference(int row, int column);
    // The same text as Xml::attributesText and Xml::namespacesText give.
    void addAttributes(const XmlAttributes &attrs);
    void addNamespaces(const XmlNamespaces &namespaces);

    int size() const { return m_size; }
    // The text written; the writer is empty afterwards.
    QByteArray take();

private:
    enum Escape { Plain, Content, Attribute };

    // Room for at least n bytes more at the end.
    char *room(int n) { return m_capacity - m_size >= n ? m_begin + m_size : grow(n); }
    char *grow(int n);
    void addText(const QChar *text, int size, Escape escape);

    QByteArray m_data;
    char *m_begin = nullptr;
    int m_size = 0;
    int m_capacity = 0;
};

} // namespace QXlsx
