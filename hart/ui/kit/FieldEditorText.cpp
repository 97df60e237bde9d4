#include "hart/ui/kit/FieldEditorText.h"

#include "hart/ui/kit/HButton.h"
#include "hart/ui/kit/KitWidgets.h"
#include "hart/ui/kit/UiStyle.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>

namespace NavuHart {

namespace {

// The symbols page, row by row.
QString symbolCharacters()
{
    return QString::fromUtf8("×-+±.=≈˚"
                             ",|&!?%^№$#@∂"
                             "∑∫²³√()[]\\/<"
                             ">∧∨¬∀∃:;«»'\"");
}

} // namespace

FieldEditorText::FieldEditorText(QWidget *parent) : FieldEditor(parent)
{
    const QSize screen = UiMetrics::instance()->screenSize;
    const int h = 768 * screen.height() / 1000;
    m_endRect = QRect(QPoint(0, screen.height() - h), QPoint(screen.width() - 1, screen.height() - 1));
    m_titleFont = UiFonts::instance()[0];
    m_titleFont.setPixelSize(15);
    move(0, screen.height() - h);
    resize(screen.width(), h);
    buildKeyboards();
}

HButton *FieldEditorText::makeKey(const QString &caption, QWidget *parent, const QFont &font, uchar id,
                                  bool special)
{
    auto *key = new HButton(caption, parent);
    key->setMinimumHeight(0);
    key->setMaximumHeight(500);
    key->setFocusPolicy(Qt::NoFocus);
    key->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    key->setFont(font);
    key->setInterruptAnimation(true);
    key->setId(id);
    if (special) {
        connect(key, &HButton::clicked, this, &FieldEditorText::onKeyboardSpecButtonPressed);
        m_specialKeys.append(key);
    } else {
        connect(key, &HButton::clicked, this, &FieldEditorText::onKeyboardAddSymbol);
        m_characterKeys.append(key);
    }
    return key;
}

void FieldEditorText::buildKeyboards()
{
    const int w = width(), h = height();
    const int sp = UiMetrics::instance()->sidePanelWidth;
    const int r = h - 55;
    m_titleRect = QRect(QPoint(5, 0), QPoint(w - 1 - sp, 19));

    m_lineEdit = new HLineEdit(this);
    m_lineEdit->setFont(UiFonts::instance()[3]);
    connect(m_lineEdit, &QLineEdit::textChanged, this, &FieldEditorText::onTextEdited);
    m_lineEdit->setFixedSize(w - sp, 35);
    m_lineEdit->move(0, 20);

    m_keyFont = UiFonts::instance()[0];
    m_keyFont.setPointSize(15);
    m_specialFont = UiFonts::instance()[0];
    m_specialFont.setPointSize(22);

    m_pageSwitch = new HButtonSwitch(this, 3, 0);
    m_pageSwitch->setFixedSize(w, r / 5);
    m_pageSwitch->move(0, h - r / 5);
    m_pageSwitch->setButtonFocusMode(1);
    m_pageSwitch->setFont(m_keyFont);
    connect(m_pageSwitch, &HButtonSwitch::switched, this, &FieldEditorText::onKeyboardSwitched);

    const QList<int> fourRows{8, 12, 12, 12, 50};
    addPage(PageSymbols, tr("Символы"), symbolCharacters(), fourRows, false);
    addPage(PageRussian, tr("Рус"), tr("1234567890йцукенгшщзхъфывапролджэячсмитьбю.,"), {10, 12, 11, 11, 50},
            true);
    addPage(PageLatin, tr("Англ"), tr("1234567890qwertyuiopasdfghjklzxcvbnm.,"), {10, 10, 9, 9, 50}, true);
    addPage(PageHex, tr("HEX"), QStringLiteral("1234567890ABCDEF"), {5, 5, 6}, false);

    HButton *applyKey = makeKey(tr("Применить"), this, UiFonts::instance()[0], KeyApply, true);
    applyKey->move(w - sp, 0);
    applyKey->setFixedSize(sp, 55);

    HButton *space = makeKey(QStringLiteral(" "), m_pageSwitch, m_keyFont, KeyCharacter, false);
    HButton *left = makeKey(QString(QChar(0x25C0)), m_pageSwitch, m_keyFont, KeyLeft, true);
    HButton *right = makeKey(QString(QChar(0x25B6)), m_pageSwitch, m_keyFont, KeyRight, true);
    m_pageSwitch->addWidget(space);
    m_pageSwitch->addWidget(left);
    m_pageSwitch->addWidget(right);
    for (HButton *button : m_pageSwitch->buttons())
        button->setFixedWidth(100);
    left->setFixedWidth(100);
    right->setFixedWidth(100);

    if (HButton *hex = m_pageSwitch->button(PageHex))
        hex->hide();
    m_pageSwitch->select(PageRussian);
}

void FieldEditorText::addPage(uchar id, const QString &caption, const QString &characters,
                              const QList<int> &rowLengths, bool letterLayout)
{
    const int r = height() - 55;
    auto *page = new QWidget(this);
    page->move(0, 55);
    page->setFixedSize(width(), r - r / 5);
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(1);

    int row = 0, inRow = 0;
    for (const QChar c : characters) {
        while (row < rowLengths.size() && inRow >= rowLengths.at(row)) {
            ++row;
            inRow = 0;
        }
        HButton *key = makeKey(QString(c), page, m_keyFont, KeyCharacter, false);
        grid->addWidget(key, row, 2 * inRow + (letterLayout ? row : 0), 1, 2);
        ++inRow;
    }
    m_pageSwitch->addButton(id, caption);
    m_pages.append(page);

    if (letterLayout) {
        HButton *caps = makeKey(QString(QChar(0x21EA)), page, m_specialFont, KeyCapsLock, true);
        caps->setCheckable(true);
        caps->setToggle(true);
        grid->addWidget(caps, grid->rowCount() - 2, 0, 1, 2);
        HButton *shift = makeKey(QString(QChar(0x21E7)), page, m_specialFont, KeyShift, true);
        shift->setCheckable(true);
        shift->setToggle(true);
        grid->addWidget(shift, grid->rowCount() - 1, 0, 1, 3);
    }
    const int firstRowEnd = 2 * rowLengths.value(0);
    HButton *backspace = makeKey(QString(QChar(0x21E4)), page, m_specialFont, KeyBackspace, true);
    grid->addWidget(backspace, 0, firstRowEnd, 1, qMax(2, grid->columnCount() - firstRowEnd));
}

HButton *FieldEditorText::key(int page, const QString &caption) const
{
    QWidget *owner =
        page >= 0 && page < m_pages.size() ? m_pages.at(page) : const_cast<FieldEditorText *>(this);
    for (HButton *button : owner->findChildren<HButton *>()) {
        if (button->text() == caption)
            return button;
    }
    return nullptr;
}

void FieldEditorText::setParameter(HParameter *parameter)
{
    if (!parameter)
        return;
    m_parameter = parameter;
    m_lineEdit->setText(parameter->toString());
    m_lineEdit->setFocus(Qt::OtherFocusReason);
    m_lineEdit->selectAll();
    m_lineEdit->hideHint();
    m_lineEdit->setCursor(cursor());
    const bool hex = parameter->type() == HParameter::TypeString &&
                     static_cast<ParameterString *>(parameter)->isHexInput();
    if (hex) {
        for (uchar id : {PageSymbols, PageRussian, PageLatin})
            m_pageSwitch->button(id)->hide();
        setCase(false, true);
        onKeyboardSwitched(PageHex);
        m_hexMode = true;
    } else if (m_hexMode) {
        for (uchar id : {PageSymbols, PageRussian, PageLatin})
            m_pageSwitch->button(id)->show();
        setCase(true, false);
        onKeyboardSwitched(PageRussian);
        m_hexMode = false;
    }
}

void FieldEditorText::setCase(bool newShift, bool newCaps)
{
    if (m_shift != newShift) {
        m_shift = newShift;
        m_capsLock = m_capsLock ? false : newCaps;
    } else {
        m_capsLock = newCaps;
    }
    for (HButton *key : m_specialKeys) {
        if (key->id() == KeyShift)
            key->setChecked(m_shift);
        else if (key->id() == KeyCapsLock)
            key->setChecked(m_capsLock);
    }
    if (m_upperCase == m_shift && !m_capsLock)
        return;
    m_upperCase = m_shift || m_capsLock;
    for (HButton *key : m_characterKeys)
        key->setText(m_upperCase ? key->text().toUpper() : key->text().toLower());
}

bool FieldEditorText::validate(const QString &text, QString *message) const
{
    const auto *p = m_parameter && m_parameter->type() == HParameter::TypeString
                        ? static_cast<const ParameterString *>(m_parameter.get())
                        : nullptr;
    if (p && text.size() > p->maxLength()) {
        *message = tr("длина больше %1!").arg(int(p->maxLength()));
        return false;
    }
    if (!m_hexMode) {
        // A text sent as packed ASCII holds only what that set can carry.
        if (p && p->isPackedAscii()) {
            const QChar c = ParameterString::firstUnpackable(text);
            if (!c.isNull()) {
                *message = tr("недопустимый символ %1!").arg(c);
                return false;
            }
        }
        return true;
    }
    if (text.size() <= 3) {
        *message = tr("длина меньше 4!");
        return false;
    }
    for (const QChar c : text) {
        const ushort u = c.unicode();
        const bool ok =
            (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f') || u == ' ';
        if (!ok) {
            *message = tr("недопустимый символ %1!").arg(c);
            return false;
        }
    }
    return true;
}

void FieldEditorText::apply()
{
    if (!m_parameter || m_parameter->type() != HParameter::TypeString) {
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
    auto *p = static_cast<ParameterString *>(m_parameter.get());
    p->markEdited();
    if (text != p->value()) {
        p->setValue(text);
        emit signalChanged();
    }
    emit signalBack();
}

void FieldEditorText::focusEditor()
{
    m_lineEdit->setFocus(Qt::OtherFocusReason);
}

void FieldEditorText::onTextEdited()
{
    QString message;
    if (validate(m_lineEdit->text(), &message))
        m_lineEdit->hideHint();
    else
        m_lineEdit->showHint(message);
}

void FieldEditorText::insertCaption(HButton *key)
{
    m_lineEdit->insert(key->text());
    if (m_shift)
        setCase(false, false);
}

void FieldEditorText::onKeyboardAddSymbol()
{
    if (auto *key = qobject_cast<HButton *>(sender()))
        insertCaption(key);
}

void FieldEditorText::onKeyboardSpecButtonPressed()
{
    auto *key = qobject_cast<HButton *>(sender());
    if (!key)
        return;
    switch (key->id()) {
    case KeyCharacter:
        insertCaption(key);
        break;
    case KeyApply:
        apply();
        break;
    case KeyBackspace:
        m_lineEdit->backspace();
        break;
    case KeyShift:
        setCase(key->isChecked(), false);
        break;
    case KeyCapsLock:
        setCase(false, key->isChecked());
        break;
    case KeyLeft:
        m_lineEdit->cursorForward(false, -1);
        break;
    case KeyRight:
        m_lineEdit->cursorForward(false, 1);
        break;
    default:
        break;
    }
}

void FieldEditorText::onKeyboardSwitched(int key)
{
    for (int i = 0; i < m_pages.size(); ++i)
        m_pages.at(i)->setVisible(i == key);
}

void FieldEditorText::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void FieldEditorText::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    UiPalette *palette = UiPalette::instance();
    painter.fillRect(rect(), palette->background);
    painter.setPen(palette->linePen);
    const int pw = palette->linePen.width();
    const int y = pw - pw / 2;
    painter.drawLine(0, y, width(), y);
    if (m_parameter) {
        QString title = m_parameter->name();
        title.replace(QLatin1Char('\n'), QLatin1Char(' '));
        painter.setFont(m_titleFont);
        painter.setPen(palette->text);
        painter.drawText(m_titleRect, Qt::AlignLeft | Qt::AlignVCenter, title);
    }
}

} // namespace NavuHart
