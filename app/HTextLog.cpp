/*
 * Appends coloured HTML entries and keeps the log short. Each append changes the text, which
 * brings onTextChanged() in to cut the oldest lines from the top.
 */
#include "app/HTextLog.h"

#include "framework/StyleSet.h"

#include <QTextCursor>

namespace {
// The formats of the style set, or the same texts before it exists.
const QString &format(QString StyleSet::*member, const QString &fallback)
{
    // Looked up per entry, so a style set created later takes effect. The result is a reference,
    // hence the static fallbacks in the callers.
    const StyleSet *style = StyleSet::instance();
    return style ? style->*member : fallback;
}
} // namespace

HTextLog::HTextLog(QWidget *parent) : QTextEdit(parent)
{
    setReadOnly(true);
    // Tied to the text itself, so changes made through other QTextEdit calls are trimmed too.
    connect(this, &QTextEdit::textChanged, this, &HTextLog::onTextChanged);
}

void HTextLog::appendFormatted(const QString &fmt, const QString &text)
{
    append(fmt.arg(text, 0));
}

void HTextLog::appendReceived(const QString &text)
{
    static const QString fallback = QStringLiteral("<font color=\"red\">%1</font>");
    appendFormatted(format(&StyleSet::formatReceived, fallback), text);
}

void HTextLog::appendSent(const QString &text)
{
    static const QString fallback = QStringLiteral("<font color=\"blue\">%1</font>");
    appendFormatted(format(&StyleSet::formatSent, fallback), text);
}

void HTextLog::appendInfo(const QString &text)
{
    static const QString fallback = QStringLiteral("<font color=#4c565e>%1</font>");
    appendFormatted(format(&StyleSet::formatInfo, fallback), text);
}

void HTextLog::onTextChanged()
{
    if (m_trimming)
        return;
    // Paragraphs and the line breaks inside entries both show as '\n' here,
    // one character each, at their positions in the document.
    const QString text = toPlainText();
    const int lines = 1 + text.count(QLatin1Char('\n'));
    if (lines <= maxLines)
        return;
    // Cuts trimLines below the limit so that not every new line causes a trim: at 51 lines, 51 -
    // 50 + 5 = 6 go and 45 stay.
    int remove = lines - maxLines + trimLines;
    int end = 0;
    while (remove > 0 && end < text.size()) {
        if (text.at(end) == QLatin1Char('\n'))
            --remove;
        ++end;
    }
    // Removing text emits textChanged() again; the flag stops that nested call.
    m_trimming = true;
    QTextCursor cursor(document());
    cursor.setPosition(0);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    m_trimming = false;
    cursor.setPosition(0);
    setTextCursor(cursor);
}
