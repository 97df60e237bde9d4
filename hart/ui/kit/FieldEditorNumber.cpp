/*
 * Takes a number or an IPv4 address through a line edit laid over the row and an on-screen keypad.
 * setStartRect() must come before setParameter(), which places the line edit by that rectangle
 * and, for numbers, picks the keypad's keys and side. Each change of the text, typed or set by
 * code, is checked at once, and a hint tells why it would be refused. The hint blocks nothing, so
 * apply() repeats the check; it then marks the parameter edited, writes a differing value and
 * emits signalBack(), while a refused text keeps the editor open.
 */
#include "hart/ui/kit/FieldEditorNumber.h"

#include "hart/ui/kit/GlobalTexts.h"
#include "hart/ui/kit/HButton.h"
#include "hart/ui/kit/KitWidgets.h"
#include "hart/ui/kit/UiStyle.h"

#include <QFrame>
#include <QGridLayout>
#include <QHostAddress>
#include <QLabel>
#include <QMouseEvent>
#include <QRegExpValidator>

#include <cfloat>
#include <cmath>

namespace NavuHart {

namespace {

// These captions are also the names by which key() finds the two keys, so both keypads share them.
const QChar kBackspace(0x21E4);
const QChar kEnter(0x23CE);

// A number as the texts dictionary writes it: 'g' format, 6 significant digits.
QString numberText(double x)
{
    return GlobalTexts::locale().toString(x, 'g', 6);
}

// NaN marks an open limit. It is replaced before comparing, as an ordered comparison with NaN is
// false and would let an infinity through.
double lowerLimit(double x)
{
    return std::isnan(x) ? -DBL_MAX : x;
}

double upperLimit(double x)
{
    return std::isnan(x) ? DBL_MAX : x;
}

// Loads the line edit, gives it the focus and lays it over the row; the editor
// covers the screen.
void startEdit(FieldEditor *editor, HLineEdit *line, const QString &text)
{
    line->setText(text);
    line->setFocus(Qt::OtherFocusReason);
    line->selectAll();
    // Loading the text above fires textChanged, whose handler may already show a hint, for
    // instance for an empty or out-of-range value. It is cleared so that the edit opens without a
    // complaint.
    line->hideHint();
    line->setCursor(editor->cursor());
    line->move(editor->startRect().topLeft());
    line->resize(editor->startRect().size());
    editor->move(0, 0);
    editor->resize(UiMetrics::instance()->screenSize);
}

HButton *findKey(const QFrame *keyboard, const QString &caption)
{
    for (HButton *key : keyboard->findChildren<HButton *>()) {
        if (key->text() == caption)
            return key;
    }
    return nullptr;
}

} // namespace

// The parent owns the frame, and the frame owns its layout. The grid argument must not be null,
// and the caller sets the size and position.
QFrame *makeKeypadFrame(QWidget *parent, QGridLayout **grid)
{
    auto *frame = new QFrame(parent);
    *grid = new QGridLayout(frame);
    (*grid)->setContentsMargins(1, 1, 1, 1);
    (*grid)->setSpacing(1);
    frame->setLineWidth(2);
    frame->setFrameStyle(QFrame::Box);
    frame->setAutoFillBackground(true);
    QPalette palette = frame->palette();
    palette.setBrush(QPalette::All, QPalette::Window, UiPalette::instance()->background);
    palette.setBrush(QPalette::All, QPalette::WindowText, UiPalette::instance()->editorBackground);
    frame->setPalette(palette);
    return frame;
}

// ---------------------------------------------------------------- FieldEditorNumber

FieldEditorNumber::FieldEditorNumber(QWidget *parent) : FieldEditor(parent)
{
    m_lineEdit = new HLineEdit(this);
    m_lineEdit->setFont(UiFonts::instance()[3]);
    connect(m_lineEdit, &QLineEdit::textChanged, this, &FieldEditorNumber::onTextEdited);
    buildKeyboard();
}

void FieldEditorNumber::buildKeyboard()
{
    m_keyboard = makeKeypadFrame(this, &m_grid);
    m_smallFont = font();
    m_smallFont.setPointSize(15);
    m_largeFont = font();
    m_largeFont.setPointSize(22);
    for (int i = 1; i <= 9; ++i)
        addKey(QString::number(i), KeyInsert, (i - 1) / 3, (i - 1) % 3);
    m_keyZero = addKey(QStringLiteral("0"), KeyInsert, 3, 0);
    m_keyComma = addKey(QStringLiteral(","), KeyInsertLarge, 3, 1);
    m_keyMinus = addKey(QStringLiteral("-"), KeyMinus, 3, 2);
    m_keyBackspace = addKey(kBackspace, KeyBackspace, 4, 0);
    m_keyExponent = addKey(QStringLiteral("E"), KeyInsert, 4, 1);
    m_keyEnter = addKey(kEnter, KeyEnter, 4, 2);
    m_rangeLabel = new QLabel(m_keyboard);
    m_rangeLabel->setFixedHeight(18);
    m_rangeLabel->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    // The frame's palette draws lines in the editor colour; the range reads in the text colour.
    PaletteHelper::instance()->setTextColor(m_rangeLabel, UiPalette::instance()->text);
    m_grid->addWidget(m_rangeLabel, 5, 0, 1, 3);
}

HButton *FieldEditorNumber::addKey(const QString &caption, int kind, int row, int column)
{
    auto *key = new HButton(caption, m_keyboard);
    key->setMinimumHeight(0);
    key->setMaximumHeight(500);
    // Without focus of its own, a pressed key leaves the cursor and the selection in the line edit
    // as they are.
    key->setFocusPolicy(Qt::NoFocus);
    key->setInterruptAnimation(true);
    key->setFont(kind == KeyInsert ? m_smallFont : m_largeFont);
    switch (kind) {
    case KeyBackspace:
        connect(key, &HButton::clicked, this, &FieldEditorNumber::onKeyboardBackspace);
        break;
    case KeyMinus:
        connect(key, &HButton::clicked, this, &FieldEditorNumber::onKeyboardMinus);
        break;
    case KeyEnter:
        connect(key, &HButton::clicked, this, &FieldEditorNumber::onKeyboardEnter);
        break;
    default:
        connect(key, &HButton::clicked, this, &FieldEditorNumber::onKeyboardAddSymbol);
        break;
    }
    m_grid->addWidget(key, row, column);
    return key;
}

HButton *FieldEditorNumber::key(const QString &caption) const
{
    return findKey(m_keyboard, caption);
}

// The key is taken out of the grid first, so that it has a single place there. Hidden widgets take
// no space in a layout, so a hidden key may share a cell with a visible one, as the comma and the
// zero do in mode 2.
void FieldEditorNumber::placeKey(QWidget *key, int row, int column, int columnSpan, bool visible)
{
    m_grid->removeWidget(key);
    m_grid->addWidget(key, row, column, 1, columnSpan);
    key->setVisible(visible);
}

void FieldEditorNumber::setParameter(HParameter *parameter)
{
    if (!parameter)
        return;
    // Set before the text is loaded, as onTextEdited() runs during startEdit() and goes by this
    // parameter's type.
    m_parameter = parameter;
    // The value alone: a note beside a value held beyond the limits is not the user's to edit.
    QString text = parameter->type() == HParameter::TypeDouble
                       ? static_cast<ParameterDouble *>(parameter)->valueText()
                       : parameter->toString();
    // The text must parse as a number, so digit grouping goes: simplified() turns other white
    // space into plain blanks, which are then removed, and 12 345 becomes 12345.
    text = text.simplified();
    text.remove(QLatin1Char(' '));
    // Must run before arrangeKeys(), which chooses the keypad's side by the editor's width(), set
    // here to that of the screen.
    startEdit(this, m_lineEdit, text);
    if (parameter->type() == HParameter::TypeDouble) {
        auto *p = static_cast<ParameterDouble *>(parameter);
        arrangeKeys(0);
        m_rangeLabel->setText(
            tr("От %1 до %2")
                .arg(numberText(lowerLimit(p->minimum())), numberText(upperLimit(p->maximum()))));
    } else if (parameter->type() == HParameter::TypeInt) {
        auto *p = static_cast<ParameterInt *>(parameter);
        arrangeKeys(p->minimum() < 0 ? 1 : 2);
        m_rangeLabel->setText(tr("От %1 до %2").arg(numberText(p->minimum()), numberText(p->maximum())));
    }
}

// Mode 0 shows every key, for doubles. Mode 1, for integers that may be negative, hides the comma
// and E and widens zero and enter. Mode 2, for integers with no negative range, also hides the
// minus, fits the keys in four rows and makes the keypad shorter.
void FieldEditorNumber::arrangeKeys(int mode)
{
    const UiMetrics *metrics = UiMetrics::instance();
    const int m = metrics->statusBarHeight + 3;
    int top = m;
    switch (mode) {
    case 0:
        placeKey(m_keyZero, 3, 0, 1, true);
        placeKey(m_keyComma, 3, 1, 1, true);
        placeKey(m_keyMinus, 3, 2, 1, true);
        placeKey(m_keyBackspace, 4, 0, 1, true);
        placeKey(m_keyExponent, 4, 1, 1, true);
        placeKey(m_keyEnter, 4, 2, 1, true);
        break;
    case 1:
        placeKey(m_keyZero, 3, 0, 2, true);
        placeKey(m_keyComma, 3, 1, 1, false);
        placeKey(m_keyMinus, 3, 2, 1, true);
        placeKey(m_keyBackspace, 4, 0, 1, true);
        placeKey(m_keyExponent, 4, 1, 1, false);
        placeKey(m_keyEnter, 4, 1, 2, true);
        break;
    case 2:
        placeKey(m_keyZero, 3, 1, 1, true);
        placeKey(m_keyComma, 3, 1, 1, false);
        placeKey(m_keyMinus, 3, 2, 1, false);
        placeKey(m_keyBackspace, 3, 0, 1, true);
        placeKey(m_keyExponent, 4, 1, 1, false);
        placeKey(m_keyEnter, 3, 2, 1, true);
        top = metrics->statusBarHeight + 38;
        break;
    default:
        break;
    }
    const QSize screen = metrics->screenSize;
    // With a screen 800 wide and a status bar of 22, m is 25 and the keypad 250 wide. A row
    // starting at x = 320 or further right puts the keypad at 25, any other row at 525, on the
    // side away from the row's start.
    const int keypadWidth = 3 * screen.width() / 8 - 2 * m;
    const int keypadHeight = screen.height() - 2 * top;
    const int left = m_startRect.left() >= 4 * width() / 10 ? m : screen.width() - keypadWidth - m;
    m_keyboard->setFixedSize(keypadWidth, keypadHeight);
    if (m_keyboard->x() != left || m_keyboard->y() != top)
        m_keyboard->move(left, top);
}

// Corrects the text, then shows or clears the hint. Each correction calls setText(), which enters
// this method again through textChanged, so the inner call checks the corrected text and the outer
// one just returns. A correction removes what triggered it, so the repetition ends.
void FieldEditorNumber::onTextEdited()
{
    if (!m_parameter)
        return;
    QString text = m_lineEdit->text();
    const int type = m_parameter->type();
    if (type == HParameter::TypeDouble && text.contains(QLatin1Char('.'))) {
        // The user sees a comma as the decimal sign; validate() turns it back into a point in the
        // local copy for parsing.
        m_lineEdit->setText(text.replace(QLatin1Char('.'), QLatin1Char(',')));
        return;
    }
    if (type == HParameter::TypeInt) {
        if (text.contains(QLatin1Char('.'))) {
            m_lineEdit->setText(text.remove(QLatin1Char('.')));
            return;
        }
        if (text.contains(QLatin1Char(','))) {
            m_lineEdit->setText(text.remove(QLatin1Char(',')));
            return;
        }
    }
    // Without an exponent a minus may only lead: 5- becomes -5, and a second minus cancels both,
    // so -5- becomes 5. After an E a minus may belong to the exponent, as in 1E-5, so such texts
    // are left alone.
    if (!text.contains(QLatin1Char('E'))) {
        const int minus = text.count(QLatin1Char('-'));
        if (minus > 1) {
            m_lineEdit->setText(text.remove(QLatin1Char('-')));
            return;
        }
        if (minus == 1 && !text.startsWith(QLatin1Char('-'))) {
            m_lineEdit->setText(QLatin1Char('-') + text.remove(QLatin1Char('-')));
            return;
        }
    }
    QString message;
    if (validate(text, &message))
        m_lineEdit->hideHint();
    else
        m_lineEdit->showHint(message);
}

bool FieldEditorNumber::validate(QString &text, QString *message) const
{
    if (text.isEmpty()) {
        *message = tr("поле ввода пусто");
        return false;
    }
    if (!m_parameter)
        return false;
    if (m_parameter->type() == HParameter::TypeInt) {
        auto *p = static_cast<ParameterInt *>(m_parameter.get());
        bool ok = false;
        // toInt() also fails on a lone minus and on numbers beyond the int range, so 99999999999
        // counts as invalid input, not as too large.
        const int v = text.toInt(&ok, 10);
        if (!ok) {
            *message = tr("некорректный ввод!");
            return false;
        }
        if (v < p->minimum()) {
            *message = tr("число меньше %1!").arg(numberText(p->minimum()));
            return false;
        }
        if (v > p->maximum()) {
            *message = tr("число больше %1!").arg(numberText(p->maximum()));
            return false;
        }
        return true;
    }
    if (m_parameter->type() == HParameter::TypeDouble) {
        auto *p = static_cast<ParameterDouble *>(m_parameter.get());
        text.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double v = text.toDouble(&ok);
        // NaN needs its own test, since neither limit comparison below would refuse it.
        if (!ok || std::isnan(v)) {
            *message = tr("некорректный ввод!");
            return false;
        }
        // An open limit is the largest double, so an infinity is refused too.
        const double low = lowerLimit(p->minimum()), high = upperLimit(p->maximum());
        if (v < low) {
            *message = tr("число меньше %1!").arg(numberText(low));
            return false;
        }
        if (v > high) {
            *message = tr("число больше %1!").arg(numberText(high));
            return false;
        }
        return true;
    }
    return false;
}

void FieldEditorNumber::apply()
{
    if (!m_parameter) {
        emit signalBack();
        return;
    }
    QString text = m_lineEdit->text();
    QString message;
    if (!validate(text, &message)) {
        m_lineEdit->showHint(message);
        return;
    }
    m_lineEdit->hideHint();
    if (m_parameter->type() == HParameter::TypeDouble) {
        auto *p = static_cast<ParameterDouble *>(m_parameter.get());
        const double d = text.toDouble();
        // Marked even when the number is unchanged; only the write and signalChanged() need a
        // difference.
        p->markEdited();
        if (std::isnan(p->value()) || p->value() != d) {
            p->setValue(d);
            emit signalChanged();
        }
    } else if (m_parameter->type() == HParameter::TypeInt) {
        auto *p = static_cast<ParameterInt *>(m_parameter.get());
        const int v = text.toInt(nullptr, 10);
        p->markEdited();
        if (v != p->value()) {
            p->setValue(v);
            emit signalChanged();
        }
    }
    emit signalBack();
}

void FieldEditorNumber::onKeyboardAddSymbol()
{
    // One slot serves all symbol keys, so the pressed one is found through sender(). insert()
    // replaces a selection, and startEdit() selects the whole text, so the first key pressed
    // replaces the old value.
    if (auto *key = qobject_cast<HButton *>(sender()))
        m_lineEdit->insert(key->text());
}

void FieldEditorNumber::onKeyboardBackspace()
{
    // Deletes the selection if there is one, so straight after opening it clears the whole value.
    m_lineEdit->backspace();
}

void FieldEditorNumber::onKeyboardMinus()
{
    const QString text = m_lineEdit->text();
    // With an E in the text the minus goes in at the cursor, for the exponent; otherwise the key
    // toggles the leading sign, 5 to -5 and back.
    if (text.contains(QLatin1Char('E')))
        m_lineEdit->insert(QStringLiteral("-"));
    else if (text.startsWith(QLatin1Char('-')))
        m_lineEdit->setText(text.mid(1));
    else
        m_lineEdit->setText(QLatin1Char('-') + text);
}

void FieldEditorNumber::onKeyboardEnter()
{
    apply();
}

void FieldEditorNumber::mousePressEvent(QMouseEvent *event)
{
    // Outside the keypad the press goes on to the parent (which ends the edit);
    // between the keys it is swallowed.
    if (m_keyboard->geometry().contains(event->localPos().toPoint()))
        event->accept();
    else
        event->ignore();
}

// ---------------------------------------------------------------- FieldEditorHostAddress

FieldEditorHostAddress::FieldEditorHostAddress(QWidget *parent) : FieldEditor(parent)
{
    m_lineEdit = new HLineEdit(this);
    m_lineEdit->setFont(UiFonts::instance()[3]);
    // Clicks and the Tab key give it no focus; startEdit() still can, as setFocus() disregards the
    // policy.
    m_lineEdit->setFocusPolicy(Qt::NoFocus);
    // One octet from 0 to 255: the first form covers 0 to 199 with leading zeros allowed, the
    // second 200 to 249 and the third 250 to 255, so 256 fits none.
    const QString octet = QStringLiteral("(?:[0-1]?[0-9]?[0-9]|2[0-4][0-9]|25[0-5])");
    const QRegExp pattern(QStringLiteral("^") + octet + QStringLiteral("\\.") + octet +
                              QStringLiteral("\\.") + octet + QStringLiteral("\\.") + octet +
                              QStringLiteral("$"),
                          Qt::CaseSensitive);
    // The validator keeps out typed characters that cannot lead to an address but lets a partial
    // one such as 192.168 stand, which is why validate() checks the whole text again.
    m_lineEdit->setValidator(new QRegExpValidator(pattern, this));
    connect(m_lineEdit, &QLineEdit::textChanged, this, &FieldEditorHostAddress::onTextEdited);
    buildKeyboard();
}

void FieldEditorHostAddress::buildKeyboard()
{
    QGridLayout *grid = nullptr;
    m_keyboard = makeKeypadFrame(this, &grid);
    QFont small = font();
    small.setPointSize(15);
    QFont large = font();
    large.setPointSize(22);
    auto addKey = [&](const QString &caption, const QFont &font, int row, int column, int span) {
        auto *key = new HButton(caption, m_keyboard);
        key->setMinimumHeight(0);
        key->setMaximumHeight(500);
        key->setFocusPolicy(Qt::NoFocus);
        key->setFont(font);
        grid->addWidget(key, row, column, 1, span);
        return key;
    };
    for (int i = 1; i <= 9; ++i) {
        HButton *key = addKey(QString::number(i), small, (i - 1) / 3, (i - 1) % 3, 1);
        connect(key, &HButton::clicked, this, &FieldEditorHostAddress::onKeyboardAddSymbol);
    }
    connect(addKey(QStringLiteral("0"), small, 3, 0, 2), &HButton::clicked, this,
            &FieldEditorHostAddress::onKeyboardAddSymbol);
    connect(addKey(QStringLiteral("."), large, 3, 2, 1), &HButton::clicked, this,
            &FieldEditorHostAddress::onKeyboardAddSymbol);
    connect(addKey(kBackspace, large, 4, 0, 1), &HButton::clicked, this,
            &FieldEditorHostAddress::onKeyboardBackspace);
    connect(addKey(kEnter, large, 4, 1, 2), &HButton::clicked, this,
            &FieldEditorHostAddress::onKeyboardEnter);
    const UiMetrics *metrics = UiMetrics::instance();
    const int m = metrics->statusBarHeight + 3;
    const QSize screen = metrics->screenSize;
    m_keyboard->move(m, m);
    m_keyboard->setFixedSize(3 * screen.width() / 8 - 2 * m, screen.height() - 2 * m);
}

HButton *FieldEditorHostAddress::key(const QString &caption) const
{
    return findKey(m_keyboard, caption);
}

void FieldEditorHostAddress::setParameter(HParameter *parameter)
{
    if (!parameter)
        return;
    m_parameter = parameter;
    QString text = parameter->toString();
    if (parameter->type() == HParameter::TypeHostAddress &&
        static_cast<ParameterHostAddress *>(parameter)->value().isNull())
        text = QStringLiteral("0.0.0.0");
    startEdit(this, m_lineEdit, text);
}

bool FieldEditorHostAddress::validate(const QString &text, QString *message) const
{
    if (text.isEmpty()) {
        *message = tr("поле ввода пусто");
        return false;
    }
    // QHostAddress also reads short forms such as 10.1 as IPv4, so three dots are required too.
    bool ok =
        QHostAddress(text).protocol() == QAbstractSocket::IPv4Protocol && text.count(QLatin1Char('.')) == 3;
    // Counts the digits since the last dot: in 1..2.3 the second dot has none before it and is
    // refused, as is any character that is neither a digit nor a dot.
    int digits = 0;
    for (int i = 0; ok && i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('.')) {
            ok = digits > 0;
            digits = 0;
        } else if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                   (c.unicode() > 0x7F && c.category() == QChar::Number_DecimalDigit)) {
            ++digits;
        } else {
            ok = false;
        }
    }
    if (!ok)
        *message = tr("некорректный ввод!");
    return ok;
}

void FieldEditorHostAddress::onTextEdited()
{
    QString message;
    if (validate(m_lineEdit->text(), &message))
        m_lineEdit->hideHint();
    else
        m_lineEdit->showHint(message);
}

void FieldEditorHostAddress::apply()
{
    // A deleted parameter, or one of another type, leaves nothing to write, so the edit just ends.
    if (!m_parameter || m_parameter->type() != HParameter::TypeHostAddress) {
        emit signalBack();
        return;
    }
    const QString text = m_lineEdit->text();
    QString message;
    if (!validate(text, &message)) {
        m_lineEdit->showHint(message);
        return;
    }
    m_lineEdit->hideHint();
    auto *p = static_cast<ParameterHostAddress *>(m_parameter.get());
    const QHostAddress address(text);
    p->markEdited();
    if (address != p->value()) {
        p->setValue(address);
        emit signalChanged();
    }
    emit signalBack();
}

void FieldEditorHostAddress::onKeyboardAddSymbol()
{
    if (auto *key = qobject_cast<HButton *>(sender()))
        m_lineEdit->insert(key->text());
}

void FieldEditorHostAddress::onKeyboardBackspace()
{
    m_lineEdit->backspace();
}

void FieldEditorHostAddress::onKeyboardEnter()
{
    apply();
}

} // namespace NavuHart
