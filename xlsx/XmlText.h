#pragma once

#include <QString>
#include <QVector>
#include <QXmlStreamReader>

namespace QXlsx {

// One attribute as read: the name as written (with its prefix), the local name,
// the namespace and the value.
struct XmlAttribute {
    QString qualifiedName;
    QString name;
    QString namespaceUri;
    QString value;
};
using XmlAttributes = QVector<XmlAttribute>;

// A namespace declaration as written on an element.
struct XmlNamespace {
    QString prefix;
    QString uri;
};
using XmlNamespaces = QVector<XmlNamespace>;

namespace Xml {

// The declaration every rewritten part starts with.
QString declaration();
// Decodes a part: UTF-8, or UTF-16 with a byte order mark.
QString decode(const QByteArray &data);
QString escapeText(const QString &text);
QString escapeAttribute(const QString &text);

XmlAttributes attributes(const QXmlStreamReader &reader);
XmlNamespaces namespaces(const QXmlStreamReader &reader);
// " name=\"value\"" for each item, in order.
QString attributesText(const XmlAttributes &attrs);
QString namespacesText(const XmlNamespaces &namespaces);
// Value of the attribute with that local name (and namespace, when given); null when absent.
QString attribute(const XmlAttributes &attrs, const QString &name, const QString &ns = QString());
bool hasAttribute(const XmlAttributes &attrs, const QString &name);
// Replaces the value of the attribute with that local name, or appends it.
void setAttribute(XmlAttributes &attrs, const QString &name, const QString &value);
void removeAttribute(XmlAttributes &attrs, const QString &name);
// "prefix:name", or the name alone for an empty prefix.
QString qualified(const QString &prefix, const QString &name);

// Reads a part's decoded text token by token and tells where elements begin and end.
// Document type declarations are refused.
class Scanner {
public:
    explicit Scanner(const QString &text);
    QXmlStreamReader &reader() { return m_reader; }
    QXmlStreamReader::TokenType next();
    bool atEnd() const { return m_reader.atEnd() || m_reader.hasError(); }
    // Offset right after the current token (for a start element: after its tag).
    int tokenEnd() const { return int(m_reader.characterOffset()); }
    // For a start element: offset of its opening '<'.
    int elementStart() const;
    // For a start element: whether it is written as <name .../>.
    bool selfClosing() const;
    // Skips to the end of the current element; returns the offset after it.
    int skipElement();
    bool hasError() const { return m_reader.hasError(); }
    QString errorString(const QString &part) const;
    const QString &text() const { return m_text; }

private:
    const QString &m_text;
    QXmlStreamReader m_reader;
};

} // namespace Xml
} // namespace QXlsx
