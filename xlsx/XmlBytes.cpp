/*
 * Encodes markup as UTF-8 directly into a byte array that is kept larger than its content.
 * m_data's size is the capacity while m_size counts the bytes written, so what lies beyond m_size
 * is meaningless until take() cuts it off. Writers ask room() for space, fill it through a raw
 * pointer and then advance m_size. Numbers, references, attributes and namespaces are put together
 * from the same add functions.
 */
#include "xlsx/XmlBytes.h"

#include <climits>

namespace QXlsx {

namespace {

// Text is encoded in pieces of this many UTF-16 units, each given room for its longest form.
constexpr int Piece = 4096;
// The most bytes one UTF-16 unit becomes: an entity such as "&quot;".
constexpr int MaxUnitBytes = 6;

// Checks no bounds: the caller must have reserved the room. Returns the position after the copied
// bytes.
char *put(char *p, const char *text, int size)
{
    std::memcpy(p, text, size_t(size));
    return p + size;
}

} // namespace

XmlBytes::XmlBytes(int capacity)
{
    // The minimum gives a usable buffer even for a capacity of zero or less.
    m_data.resize(qMax(capacity, 64));
    m_begin = m_data.data();
    m_capacity = m_data.size();
}

char *XmlBytes::grow(int n)
{
    // Doubling keeps the number of reallocations low, while a large request gets what it needs:
    // with capacity 64, 60 bytes used and n = 10, the result is 128. The sums are 64-bit so that
    // they can't overflow an int.
    const qint64 wanted = qMax<qint64>(qint64(m_capacity) * 2, qint64(m_size) + n);
    m_data.resize(int(qMin<qint64>(wanted, INT_MAX - 64)));
    // Resizing may move the array, so pointers obtained from room() before this are no longer
    // valid.
    m_begin = m_data.data();
    m_capacity = m_data.size();
    return m_begin + m_size;
}

QByteArray XmlBytes::take()
{
    // With the capacity back at 0, the next non-empty write goes through grow() and starts a new
    // array.
    m_data.truncate(m_size);
    QByteArray out = std::move(m_data);
    m_data = QByteArray();
    m_begin = nullptr;
    m_size = 0;
    m_capacity = 0;
    return out;
}

void XmlBytes::addText(const QChar *text, int size, Escape escape)
{
    const auto *u = reinterpret_cast<const ushort *>(text);
    const ushort *end = u + size;
    while (u < end) {
        const ushort *pieceEnd = end - u > Piece ? u + Piece : end;
        // Reserving the worst case once, 4096 * 6 = 24576 bytes for a full piece, lets the loop
        // below write without checking each character.
        char *p = room(int(pieceEnd - u) * MaxUnitBytes);
        for (; u < pieceEnd; ++u) {
            const ushort c = *u;
            if (c < 0x80) {
                // Inside this switch, continue moves on to the next unit after an entity, while
                // break falls out to the plain write below. A raw carriage return would be read
                // back as a line feed, and quotes, line feeds and tabs need escaping just in
                // attributes, where a parser turns raw line feeds and tabs into spaces.
                if (escape != Plain) {
                    switch (c) {
                    case '&':
                        p = put(p, "&amp;", 5);
                        continue;
                    case '<':
                        p = put(p, "&lt;", 4);
                        continue;
                    case '>':
                        p = put(p, "&gt;", 4);
                        continue;
                    case '\r':
                        p = put(p, "&#13;", 5);
                        continue;
                    case '"':
                        if (escape == Attribute) {
                            p = put(p, "&quot;", 6);
                            continue;
                        }
                        break;
                    case '\n':
                        if (escape == Attribute) {
                            p = put(p, "&#10;", 5);
                            continue;
                        }
                        break;
                    case '\t':
                        if (escape == Attribute) {
                            p = put(p, "&#9;", 4);
                            continue;
                        }
                        break;
                    default:
                        break;
                    }
                }
                *p++ = char(c);
            } else if (c < 0x800) {
                *p++ = char(0xC0 | (c >> 6));
                *p++ = char(0x80 | (c & 0x3F));
            } else if (c < 0xD800 || c > 0xDFFF) {
                *p++ = char(0xE0 | (c >> 12));
                *p++ = char(0x80 | ((c >> 6) & 0x3F));
                *p++ = char(0x80 | (c & 0x3F));
            } else if (c < 0xDC00 && u + 1 < end && u[1] >= 0xDC00 && u[1] <= 0xDFFF) {
                // A pair may straddle the end of a piece; its room is there all the same.
                const uint code = 0x10000 + ((uint(c) - 0xD800) << 10) + (uint(u[1]) - 0xDC00);
                // Skips the low half, which may leave u one past pieceEnd; the next piece then
                // starts from there. D83D DE00 gives code 1F600 and the bytes F0 9F 98 80.
                ++u;
                *p++ = char(0xF0 | (code >> 18));
                *p++ = char(0x80 | ((code >> 12) & 0x3F));
                *p++ = char(0x80 | ((code >> 6) & 0x3F));
                *p++ = char(0x80 | (code & 0x3F));
            } else {
                *p++ = '?'; // a lone surrogate, as QString::toUtf8 writes it
            }
        }
        // Must be updated before the next piece, since room() measures from m_size.
        m_size = int(p - m_begin);
    }
}

void XmlBytes::addNumber(qint64 number)
{
    char text[24];
    char *end = text + sizeof text;
    char *begin = end;
    // Adding 1 before negating keeps the smallest qint64 from overflowing; the missing 1 is added
    // back as unsigned.
    quint64 v = number < 0 ? quint64(-(number + 1)) + 1 : quint64(number);
    do {
        *--begin = char('0' + v % 10);
        v /= 10;
    } while (v > 0);
    if (number < 0)
        *--begin = '-';
    add(begin, int(end - begin));
}

// Fills the buffer from its end: row digits first, then the letters in front of them. Column 28
// gives "B" from 27 % 26 = 1, then "A" from 27 / 26 = 1, so "AB". A negative row is written as 0,
// and a column below 1 gets no letters.
void XmlBytes::addReference(int row, int column)
{
    char text[24];
    char *end = text + sizeof text;
    char *begin = end;
    quint64 v = quint64(qMax(row, 0));
    do {
        *--begin = char('0' + v % 10);
        v /= 10;
    } while (v > 0);
    for (int n = 0; column > 0 && n < 4; ++n) {
        *--begin = char('A' + (column - 1) % 26);
        column = (column - 1) / 26;
    }
    add(begin, int(end - begin));
}

void XmlBytes::addAttributes(const XmlAttributes &attrs)
{
    for (const XmlAttribute &a : attrs) {
        add(' ');
        add(a.qualifiedName);
        add("=\"");
        addEscapedAttribute(a.value);
        add('"');
    }
}

void XmlBytes::addNamespaces(const XmlNamespaces &namespaces)
{
    for (const XmlNamespace &n : namespaces) {
        // An empty prefix declares the default namespace, which takes no colon.
        if (n.prefix.isEmpty()) {
            add(" xmlns");
        } else {
            add(" xmlns:");
            add(n.prefix);
        }
        add("=\"");
        addEscapedAttribute(n.uri);
        add('"');
    }
}

} // namespace QXlsx
