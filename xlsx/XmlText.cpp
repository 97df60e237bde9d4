/*
 * Turns the bytes of an XML part into text, walks that text token by token, and writes attributes
 * and namespace declarations back out. A caller decodes the bytes first, builds a Scanner on the
 * resulting string and calls next(). At a start element the attributes and namespaces can be
 * copied into plain lists, looked up or changed there, and rendered again with escaping. Scanner
 * offsets index the decoded string, not the original bytes, and the string must outlive the
 * Scanner, which only refers to it.
 */
#include "xlsx/XmlText.h"

#include <QTextCodec>

#include <cstring>

namespace QXlsx {
namespace Xml {

QString declaration()
{
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n");
}

QString decode(const QByteArray &data)
{
    // FF FE marks little-endian UTF-16, FE FF big-endian. This test has to precede the NUL search
    // below, which would stop inside the first ASCII character of UTF-16 text.
    if (data.size() >= 2 && ((uchar(data[0]) == 0xFF && uchar(data[1]) == 0xFE) ||
                             (uchar(data[0]) == 0xFE && uchar(data[1]) == 0xFF))) {
        QTextCodec *codec = QTextCodec::codecForUtfText(data);
        if (codec)
            return codec->toUnicode(data);
    }
    if (data.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(data.constData() + 3, data.size() - 3);
    if (data.isNull())
        return QString();
    // Up to a NUL byte, if any; memchr finds it faster than the loop of QString::fromUtf8(QByteArray).
    const void *nul = std::memchr(data.constData(), 0, size_t(data.size()));
    const int size = nul ? int(static_cast<const char *>(nul) - data.constData()) : data.size();
    return QString::fromUtf8(data.constData(), qMax(0, size));
}

// Line feeds and tabs become character references in attributes, since a parser turns raw ones
// there into spaces; in element text they stay raw. With attribute set, a"b becomes a&quot;b;
// without it the quote is kept.
static QString escape(const QString &text, bool attribute)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar ch : text) {
        switch (ch.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += attribute ? QLatin1String("&quot;") : QLatin1String("\"");
            break;
        case '\n':
            out += attribute ? QLatin1String("&#10;") : QLatin1String("\n");
            break;
        // Escaped in both contexts, because a parser reads a raw carriage return as a line feed.
        case '\r':
            out += QLatin1String("&#13;");
            break;
        case '\t':
            out += attribute ? QLatin1String("&#9;") : QLatin1String("\t");
            break;
        default:
            out += ch;
        }
    }
    return out;
}

QString escapeText(const QString &text)
{
    return escape(text, false);
}

QString escapeAttribute(const QString &text)
{
    return escape(text, true);
}

XmlAttributes attributes(const QXmlStreamReader &reader)
{
    XmlAttributes out;
    const QXmlStreamAttributes attrs = reader.attributes();
    out.reserve(attrs.size());
    for (const QXmlStreamAttribute &a : attrs) {
        // Values supplied by a document type were not written on the element, so writing them back
        // would add text.
        if (a.isDefault())
            continue;
        out.append({a.qualifiedName().toString(), a.name().toString(), a.namespaceUri().toString(),
                    a.value().toString()});
    }
    return out;
}

XmlNamespaces namespaces(const QXmlStreamReader &reader)
{
    XmlNamespaces out;
    for (const QXmlStreamNamespaceDeclaration &d : reader.namespaceDeclarations())
        out.append({d.prefix().toString(), d.namespaceUri().toString()});
    return out;
}

QString attributesText(const XmlAttributes &attrs)
{
    QString out;
    for (const XmlAttribute &a : attrs)
        out += QLatin1Char(' ') + a.qualifiedName + QLatin1String("=\"") + escapeAttribute(a.value) +
               QLatin1Char('"');
    return out;
}

QString namespacesText(const XmlNamespaces &namespaces)
{
    QString out;
    for (const XmlNamespace &n : namespaces) {
        out += n.prefix.isEmpty() ? QStringLiteral(" xmlns") : QStringLiteral(" xmlns:") + n.prefix;
        out += QLatin1String("=\"") + escapeAttribute(n.uri) + QLatin1Char('"');
    }
    return out;
}

QString attribute(const XmlAttributes &attrs, const QString &name, const QString &ns)
{
    for (const XmlAttribute &a : attrs) {
        // The first match wins. A null ns accepts whatever namespace, so id also finds r:id. A
        // null value is returned as an empty string, because null is kept for absent attributes.
        if (a.name == name && (ns.isNull() || a.namespaceUri == ns))
            return a.value.isNull() ? QString(QLatin1String("")) : a.value;
    }
    return QString();
}

// Unlike attribute() without a namespace, this considers attributes outside a namespace alone:
// with just r:id in the list, id is not found.
bool hasAttribute(const XmlAttributes &attrs, const QString &name)
{
    for (const XmlAttribute &a : attrs) {
        if (a.name == name && a.namespaceUri.isEmpty())
            return true;
    }
    return false;
}

void setAttribute(XmlAttributes &attrs, const QString &name, const QString &value)
{
    for (XmlAttribute &a : attrs) {
        if (a.name == name && a.namespaceUri.isEmpty()) {
            a.value = value;
            return;
        }
    }
    attrs.append({name, name, QString(), value});
}

void removeAttribute(XmlAttributes &attrs, const QString &name)
{
    // Counting down keeps the indices still to be visited valid after a removal.
    for (int i = attrs.size() - 1; i >= 0; --i) {
        if (attrs[i].name == name && attrs[i].namespaceUri.isEmpty())
            attrs.remove(i);
    }
}

QString qualified(const QString &prefix, const QString &name)
{
    return prefix.isEmpty() ? name : prefix + QLatin1Char(':') + name;
}

Scanner::Scanner(const QString &text) : m_text(text), m_reader(text) {}

QXmlStreamReader::TokenType Scanner::next()
{
    const QXmlStreamReader::TokenType t = m_reader.readNext();
    if (t == QXmlStreamReader::DTD || t == QXmlStreamReader::EntityReference) {
        // The raised error makes atEnd() true, so loops driven by it stop here.
        m_reader.raiseError(QStringLiteral("document type declarations are not allowed"));
        return QXmlStreamReader::Invalid;
    }
    return t;
}

int Scanner::elementStart() const
{
    // Attribute values cannot hold a raw '<', so the last one before the tag's end opens it.
    const int end = tokenEnd();
    return m_text.lastIndexOf(QLatin1Char('<'), end - 1);
}

bool Scanner::selfClosing() const
{
    const int end = tokenEnd();
    return end >= 2 && m_text.at(end - 2) == QLatin1Char('/') && m_text.at(end - 1) == QLatin1Char('>');
}

// Call it while the start element is the current token, hence the depth of 1. For an element
// holding one self-closing child the depth goes 1, 2, 1, 0, as such a tag also reports an end. An
// error ends the loop too, so check hasError() before using the offset.
int Scanner::skipElement()
{
    int depth = 1;
    while (depth > 0 && !atEnd()) {
        const QXmlStreamReader::TokenType t = next();
        if (t == QXmlStreamReader::StartElement)
            ++depth;
        else if (t == QXmlStreamReader::EndElement)
            --depth;
    }
    return tokenEnd();
}

QString Scanner::errorString(const QString &part) const
{
    return QStringLiteral("%1: malformed XML at line %2, column %3: %4")
        .arg(part)
        .arg(m_reader.lineNumber())
        .arg(m_reader.columnNumber())
        .arg(m_reader.errorString());
}

} // namespace Xml
} // namespace QXlsx
