/*
 * Puts a Qt editor on the screen for one parameter and carries values both ways. Filling goes
 * through build(), which holds m_refreshing up so that the editor's own change signals are
 * ignored. Typed edits go the other way in two steps: a change signal sets m_editStarted, and the
 * end of the edit emits signalApply, which runs onEdit() to write the parameter and emit
 * changed(). Lists, multi-line texts and path pickers emit signalApply at once. Refused input is
 * never written; the user gets a message built by the static text functions.
 */
#include "framework/EditField.h"

#include "framework/GlobalTexts.h"
#include "framework/HComboBox.h"
#include "framework/HDoubleSpinBox.h"
#include "framework/HIntSpinBox.h"
#include "framework/HParameter.h"
#include "framework/HPathPicker.h"
#include "framework/TypedNumber.h"
#include "framework/UserMessage.h"
#include "framework/ValueText.h"
#include "framework/WidgetLocale.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QRegExpValidator>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QTimeEdit>

#include <algorithm>
#include <cmath>

namespace {
// The member pointer picks the format from the shared GlobalTexts object; the Latin-1 fallback
// serves only while instance() gives null.
QString format(QString GlobalTexts::*member, const char *fallback)
{
    GlobalTexts *texts = GlobalTexts::instance();
    return texts ? texts->*member : QString::fromLatin1(fallback);
}

// Each octet matches one of three ranges: 0 to 199 with optional leading zeros, 200 to 249, or 250
// to 255. So 192 passes by the first and 254 by the third, while 256 fits none. The single arg()
// call replaces all four %1 markers.
const QString &hostAddressPattern()
{
    static const QString octet = QStringLiteral("(?:[0-1]?[0-9]?[0-9]|2[0-4][0-9]|25[0-5])");
    static const QString pattern = QStringLiteral("^%1\\.%1\\.%1\\.%1$").arg(octet);
    return pattern;
}
} // namespace

EditField::EditField(HParameter *p, QWidget *parent) : QWidget(parent), m_parameter(p)
{
    m_layout = new QHBoxLayout(this);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    build();
    // Connected after the first build(), so nothing emitted while the editor is first filled can
    // reach onEdit(). Later fills rely on m_refreshing for the same protection.
    connect(this, &EditField::signalApply, this, &EditField::onEdit);
}

void EditField::refresh()
{
    // The widget is kept and only its contents are set again. An edit not yet applied is lost,
    // because build() overwrites it and clears m_editStarted.
    build();
}

// Makes the widget and its connections but puts no value in it; build() does that. Editors that
// are typed into connect a change signal to onValueChangeStart and editingFinished to
// onValueChangeFinish, so half-typed values are not applied. Editors where one action is a
// complete choice connect straight to signalApply. An unknown type leaves m_editor null, which the
// other methods must tolerate.
void EditField::createEditor(int type, bool listFlag)
{
    switch (type) {
    case HParameter::TypeDouble: {
        auto *spin = new HDoubleSpinBox(this);
        connect(spin, &HDoubleSpinBox::valueChanged, this, &EditField::onValueChangeStart);
        connect(spin, &HDoubleSpinBox::valueRefused, this, &EditField::onValueRefused);
        connect(spin, &QAbstractSpinBox::editingFinished, this, &EditField::onValueChangeFinish);
        m_editor = spin;
        break;
    }
    case HParameter::TypeInt: {
        auto *spin = new HIntSpinBox(this);
        connect(spin, &HIntSpinBox::valueChanged, this, &EditField::onValueChangeStart);
        connect(spin, &HIntSpinBox::valueRefused, this, &EditField::onValueRefused);
        connect(spin, &QAbstractSpinBox::editingFinished, this, &EditField::onValueChangeFinish);
        m_editor = spin;
        break;
    }
    case HParameter::TypeEnum:
        if (listFlag) {
            auto *list = new QListWidget(this);
            list->setFocusPolicy(Qt::ClickFocus);
            // Caps the list at about five text lines; longer lists scroll.
            list->setMaximumHeight(5 * fontMetrics().height());
            connect(list, &QListWidget::currentRowChanged, this, &EditField::signalApply);
            m_editor = list;
        } else {
            auto *combo = new QComboBox(this);
            combo->setEditable(false);
            // ClickFocus keeps the box out of the Tab order. selectAll() can still focus it, since
            // setFocus() from code does not need a click.
            combo->setFocusPolicy(Qt::ClickFocus);
            connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                    &EditField::signalApply);
            m_editor = combo;
        }
        break;
    case HParameter::TypeString:
        if (listFlag) {
            auto *text = new QTextEdit(this);
            text->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            // A QTextEdit has no editingFinished signal, so each change of the text is applied at
            // once.
            connect(text, &QTextEdit::textChanged, this, &EditField::signalApply);
            m_editor = text;
        } else {
            auto *line = new QLineEdit(this);
            connect(line, &QLineEdit::textChanged, this, &EditField::onValueChangeStart);
            connect(line, &QLineEdit::editingFinished, this, &EditField::onValueChangeFinish);
            m_editor = line;
        }
        break;
    case HParameter::TypeStringEnum: {
        auto *combo = new HComboBox(this);
        combo->setFocusPolicy(Qt::ClickFocus);
        // The parameter keeps the history; the box does not add entries itself.
        combo->setInsertPolicy(QComboBox::NoInsert);
        connect(combo->lineEdit(), &QLineEdit::textChanged, this, &EditField::onValueChangeStart);
        connect(combo->lineEdit(), &QLineEdit::editingFinished, this, &EditField::onValueChangeFinish);
        // Picking an entry applies without waiting for the end of an edit. The new text also
        // reaches the line edit, so m_editStarted may stay set and the same text be applied again
        // when the focus leaves.
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &EditField::signalApply);
        // The direct connection runs the slot inside the emit, so removeEntry() has been called on
        // the parameter before the box continues.
        connect(combo, &HComboBox::signalRemoveItem, this, &EditField::onListItemRemove,
                Qt::DirectConnection);
        m_editor = combo;
        break;
    }
    case HParameter::TypeTime: {
        auto *edit = new QTimeEdit(this);
        edit->setDisplayFormat(format(&GlobalTexts::strFormatTime, "hh:mm:ss"));
        connect(edit, &QTimeEdit::timeChanged, this, &EditField::onValueChangeStart);
        connect(edit, &QAbstractSpinBox::editingFinished, this, &EditField::onValueChangeFinish);
        m_editor = edit;
        break;
    }
    case HParameter::TypeDate: {
        auto *edit = new QDateEdit(this);
        edit->setDisplayFormat(format(&GlobalTexts::strFormatDate, "yyyy.MM.dd"));
        connect(edit, &QDateEdit::dateChanged, this, &EditField::onValueChangeStart);
        connect(edit, &QAbstractSpinBox::editingFinished, this, &EditField::onValueChangeFinish);
        m_editor = edit;
        break;
    }
    case HParameter::TypeDateTime: {
        auto *edit = new QDateTimeEdit(this);
        edit->setDisplayFormat(format(&GlobalTexts::strFormatDateTime, "yyyy.MM.dd hh:mm:ss"));
        connect(edit, &QDateTimeEdit::dateTimeChanged, this, &EditField::onValueChangeStart);
        connect(edit, &QAbstractSpinBox::editingFinished, this, &EditField::onValueChangeFinish);
        m_editor = edit;
        break;
    }
    case HParameter::TypeHostAddress: {
        auto *line = new QLineEdit(this);
        // The validator stops keys that cannot lead to an address but lets a beginning such as
        // "192.168." stand, since it may still be completed. The line edit is its parent and
        // deletes it.
        line->setValidator(
            new QRegExpValidator(QRegExp(hostAddressPattern(), Qt::CaseSensitive, QRegExp::RegExp), line));
        connect(line, &QLineEdit::textChanged, this, &EditField::onValueChangeStart);
        connect(line, &QLineEdit::editingFinished, this, &EditField::onValueChangeFinish);
        // The line edit ends no edit with a text that is not an address yet;
        // the field refuses it itself, so it never shows one the parameter lacks.
        line->installEventFilter(this);
        m_editor = line;
        break;
    }
    case HParameter::TypePath: {
        auto *picker = new HPathPicker(this);
        connect(picker, &HPathPicker::signalChanged, this, &EditField::signalApply);
        m_editor = picker;
        break;
    }
    default:
        break;
    }
}

// Creates the editor on the first call and fills it on every call. The casts to the expected
// widget class turn a mismatch between type and editor into a fill that does nothing.
void EditField::build()
{
    // Without a parameter m_refreshing keeps its initial true, so no edit can be started or
    // applied.
    if (!m_parameter)
        return;
    // The setters below emit the same signals as a user's edit. Without this flag a fill would
    // write intermediate states back into the parameter.
    m_refreshing = true;
    HParameter *p = m_parameter;
    const int type = p->type();
    const bool listFlag = p->testFlag(HParameter::FlagList);
    // Only the first build creates an editor; later ones reuse it, so the kind of widget is fixed
    // by the type and list flag found then.
    if (!m_editor)
        createEditor(type, listFlag);

    switch (type) {
    case HParameter::TypeDouble:
        if (auto *spin = qobject_cast<HDoubleSpinBox *>(m_editor)) {
            auto *d = static_cast<ParameterDouble *>(p);
            spin->setDecimals(d->precision());
            spin->setFormat(d->format());
            // The limits go in before the value, so that the value does not meet the limits left
            // from the previous fill.
            spin->setRange(d->minimum(), d->maximum());
            spin->setValue(d->value());
        }
        break;
    case HParameter::TypeInt:
        if (auto *spin = qobject_cast<HIntSpinBox *>(m_editor)) {
            auto *i = static_cast<ParameterInt *>(p);
            spin->setMaximum(i->maximum());
            spin->setMinimum(i->minimum());
            spin->setValue(i->value());
        }
        break;
    case HParameter::TypeEnum: {
        auto *e = static_cast<ParameterEnum *>(p);
        const QList<EnumItem> items = e->itemList();
        // Stays -1 when no item has the parameter's code, and then nothing is selected. If a code
        // occurs twice the last one wins: with codes 1, 4, 4 and value 4, current becomes 2.
        int current = -1;
        for (int i = 0; i < items.size(); ++i)
            if (items.at(i).code == e->value())
                current = i;
        if (auto *list = qobject_cast<QListWidget *>(m_editor)) {
            list->clear();
            for (const EnumItem &item : items) {
                auto *row = new QListWidgetItem(item.text, list);
                // The row carries its code, so onEdit() reads the code itself and does not depend
                // on row numbers or on the shown text.
                row->setData(Qt::UserRole, QVariant::fromValue<uchar>(item.code));
            }
            list->setCurrentRow(current);
        } else if (auto *combo = qobject_cast<QComboBox *>(m_editor)) {
            // Clearing moves the index to -1 and the first addItem() moves it to 0, and both are
            // signalled. If m_refreshing were down, the first item's code would overwrite the
            // parameter here.
            combo->clear();
            for (const EnumItem &item : items)
                combo->addItem(item.text, QVariant::fromValue<uchar>(item.code));
            combo->setCurrentIndex(current);
        }
        break;
    }
    case HParameter::TypeString: {
        auto *s = static_cast<ParameterString *>(p);
        if (auto *text = qobject_cast<QTextEdit *>(m_editor)) {
            text->setPlainText(s->value());
        } else if (auto *line = qobject_cast<QLineEdit *>(m_editor)) {
            // Set before the text, as QLineEdit cuts a text to the limit in force; a longer text
            // would otherwise be cut to the limit of the previous fill.
            line->setMaxLength(s->maxLength());
            line->setText(s->value());
        }
        break;
    }
    case HParameter::TypeStringEnum:
        if (auto *combo = qobject_cast<HComboBox *>(m_editor)) {
            auto *s = static_cast<ParameterStringEnum *>(p);
            combo->clear();
            for (const EnumItem &item : s->items())
                combo->addItem(item.text, QVariant::fromValue<uchar>(item.code));
            combo->lineEdit()->setMaxLength(s->maxLength());
            // Entries beyond the new maximum are dropped from the end of the box: with 12 entries
            // and a maximum of 10, the last two go.
            combo->setMaxCount(s->maxCount());
            // On an editable box this writes only the text, so a value that matches no entry is
            // still shown.
            combo->setCurrentText(s->value());
        }
        break;
    case HParameter::TypeTime:
        if (auto *edit = qobject_cast<QTimeEdit *>(m_editor))
            edit->setTime(static_cast<ParameterTime *>(p)->value());
        break;
    case HParameter::TypeDate:
        if (auto *edit = qobject_cast<QDateEdit *>(m_editor))
            edit->setDate(static_cast<ParameterDate *>(p)->value());
        break;
    case HParameter::TypeDateTime:
        if (auto *edit = qobject_cast<QDateTimeEdit *>(m_editor))
            edit->setDateTime(static_cast<ParameterDateTime *>(p)->value());
        break;
    case HParameter::TypeHostAddress:
        if (auto *line = qobject_cast<QLineEdit *>(m_editor))
            line->setText(p->toString());
        break;
    case HParameter::TypePath:
        if (auto *picker = qobject_cast<HPathPicker *>(m_editor)) {
            auto *path = static_cast<ParameterPath *>(p);
            picker->setPath(path->path());
            picker->setFilter(path->filter);
            // Only modes 0 and 1 are passed on; with another value the picker keeps the mode it
            // has.
            if (path->mode == 0 || path->mode == 1)
                picker->setMode(path->mode);
        }
        break;
    default:
        break;
    }

    if (m_editor) {
        // Removing the widget first keeps a single layout item for it however often the field is
        // refreshed.
        m_layout->removeWidget(m_editor);
        m_layout->addWidget(m_editor, 0);
        m_editor->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    }
    // Whatever edit was open before the fill has been overwritten, so the next editingFinished
    // must not apply it.
    m_editStarted = false;
    m_refreshing = false;
    // onEdit(), selectAll() and eventFilter() choose their branch by this type, not by asking the
    // parameter again, so they match the editor as last filled.
    m_builtType = type;
}

void EditField::selectAll()
{
    if (!m_parameter || !m_editor)
        return;
    // Focus comes first and is given to every kind of editor; an enum has no text to select, so
    // for it this is the whole effect.
    m_editor->setFocus(Qt::OtherFocusReason);
    switch (m_builtType) {
    case HParameter::TypeDouble:
    case HParameter::TypeInt:
    case HParameter::TypeTime:
    case HParameter::TypeDate:
    case HParameter::TypeDateTime:
        // The plain cast holds because the number, time and date editors all derive from
        // QAbstractSpinBox. It relies on m_builtType belonging to the widget in m_editor.
        static_cast<QAbstractSpinBox *>(m_editor)->selectAll();
        break;
    case HParameter::TypeString:
    case HParameter::TypeHostAddress:
        if (auto *line = qobject_cast<QLineEdit *>(m_editor))
            line->selectAll();
        else if (auto *text = qobject_cast<QTextEdit *>(m_editor))
            text->selectAll();
        break;
    case HParameter::TypeStringEnum:
        if (auto *combo = qobject_cast<QComboBox *>(m_editor))
            if (combo->lineEdit())
                combo->lineEdit()->selectAll();
        break;
    case HParameter::TypePath:
        static_cast<HPathPicker *>(m_editor)->selectAll();
        break;
    default:
        break;
    }
}

// Slot of signalApply: reads the editor's present state and stores it in the parameter. Calls made
// while build() or an address reset is filling the editor are dropped at the first check.
void EditField::onEdit()
{
    if (m_refreshing || !m_parameter)
        return;
    HParameter *p = m_parameter;
    switch (m_builtType) {
    case HParameter::TypeDouble:
        if (auto *spin = qobject_cast<HDoubleSpinBox *>(m_editor))
            static_cast<ParameterDouble *>(p)->setValue(spin->value());
        break;
    case HParameter::TypeInt:
        if (auto *spin = qobject_cast<HIntSpinBox *>(m_editor))
            static_cast<ParameterInt *>(p)->setValue(spin->value());
        break;
    case HParameter::TypeEnum:
        if (auto *list = qobject_cast<QListWidget *>(m_editor)) {
            // With no current row the parameter is left as it is.
            if (QListWidgetItem *item = list->currentItem())
                static_cast<ParameterEnum *>(p)->setValue(uchar(item->data(Qt::UserRole).toUInt()));
        } else if (auto *combo = qobject_cast<QComboBox *>(m_editor)) {
            static_cast<ParameterEnum *>(p)->setValue(uchar(combo->currentData().toInt()));
        }
        break;
    case HParameter::TypeString: {
        auto *s = static_cast<ParameterString *>(p);
        if (auto *text = qobject_cast<QTextEdit *>(m_editor)) {
            const QString plain = text->toPlainText();
            // QTextEdit has no length limit of its own, so a long text is cut here. With a maximum
            // of 5, "abcdefg" is stored and shown as "abcde".
            if (plain.size() > s->maxLength()) {
                const QString cut = plain.left(s->maxLength());
                s->setString(cut);
                // Keeps setPlainText() from emitting textChanged, which would come back into
                // onEdit() through signalApply.
                const QSignalBlocker blocker(text);
                text->setPlainText(cut);
                // setPlainText() puts the cursor at the start; moving it to the end lets the user
                // go on typing where the text was cut.
                text->moveCursor(QTextCursor::End);
            } else {
                s->setString(plain);
            }
        } else if (auto *line = qobject_cast<QLineEdit *>(m_editor)) {
            s->setString(line->text());
        }
        break;
    }
    case HParameter::TypeStringEnum:
        // The text is stored, not the code of an entry, so a value typed freely is taken as well
        // as a chosen one.
        if (auto *combo = qobject_cast<QComboBox *>(m_editor))
            static_cast<ParameterStringEnum *>(p)->setString(combo->currentText());
        break;
    case HParameter::TypeTime:
        if (auto *edit = qobject_cast<QTimeEdit *>(m_editor)) {
            auto *t = static_cast<ParameterTime *>(p);
            // On refusal the editor already shows the stored value again. Returning here skips
            // both the write and changed().
            if (refuseOutside(edit, edit->time(), t->minimum(), t->maximum()))
                return;
            t->setValue(edit->time());
        }
        break;
    case HParameter::TypeDate:
        if (auto *edit = qobject_cast<QDateEdit *>(m_editor)) {
            auto *d = static_cast<ParameterDate *>(p);
            if (refuseOutside(edit, edit->date(), d->minimum(), d->maximum()))
                return;
            d->setValue(edit->date());
        }
        break;
    case HParameter::TypeDateTime:
        if (auto *edit = qobject_cast<QDateTimeEdit *>(m_editor)) {
            auto *d = static_cast<ParameterDateTime *>(p);
            if (refuseOutside(edit, edit->dateTime(), d->minimum(), d->maximum()))
                return;
            d->setValue(edit->dateTime());
        }
        break;
    case HParameter::TypeHostAddress:
        if (auto *line = qobject_cast<QLineEdit *>(m_editor))
            static_cast<ParameterHostAddress *>(p)->setValue(QHostAddress(line->text()));
        break;
    case HParameter::TypePath:
        if (auto *picker = qobject_cast<HPathPicker *>(m_editor))
            static_cast<ParameterPath *>(p)->setPath(picker->path());
        break;
    default:
        break;
    }
    // Emitted after every edit that was not refused, without a check that the value differs from
    // the old one, so receivers may be told of an equal value.
    emit changed();
}

// Serves QTime, QDate and QDateTime, which share isValid(), operator< and toString(format). Limits
// are inclusive: with 08:00:00 to 18:00:00, a typed 08:00:00 is accepted and 07:30:00 is refused.
template <typename T>
bool EditField::refuseOutside(QDateTimeEdit *edit, const T &typed, const T &min, const T &max)
{
    // An invalid limit is none; a typed value outside the limits is refused, never moved to one.
    const bool below = min.isValid() && typed < min;
    const bool above = max.isValid() && max < typed;
    if (!below && !above)
        return false;
    // The typed value and the limits are printed in the editor's own format, so the message reads
    // like the field.
    const QString format = edit->displayFormat();
    const QString shown = typed.toString(format);
    const QString low = min.isValid() ? min.toString(format) : QString();
    const QString high = max.isValid() ? max.toString(format) : QString();
    // The value in use comes back before the message, whose box takes the focus.
    build();
    // With both limits the message names both, whichever was broken. With a single limit only that
    // one can be broken, so the last branch is the case of a lone upper limit.
    if (min.isValid() && max.isValid())
        UserMessage::show(refusedText(shown, m_parameter->name(), low, high));
    else if (below)
        UserMessage::show(tr("Значение %1 не принято: «%2» допускает значения не меньше %3.")
                              .arg(shown, m_parameter->name(), low));
    else
        UserMessage::show(tr("Значение %1 не принято: «%2» допускает значения не больше %3.")
                              .arg(shown, m_parameter->name(), high));
    return true;
}

// Only marks that the user changed something; the value itself is read later by onEdit().
void EditField::onValueChangeStart()
{
    if (!m_refreshing)
        m_editStarted = true;
}

// editingFinished also comes when the focus leaves an untouched editor. The flag check keeps that
// from rewriting the parameter and emitting changed().
void EditField::onValueChangeFinish()
{
    if (!m_editStarted)
        return;
    // Cleared before the emit: applying may open a message box, which takes the focus and can end
    // the same edit a second time.
    m_editStarted = false;
    if (!m_refreshing)
        emit signalApply();
}

// For callers that need the value before the editor loses focus. Editors that apply at once leave
// nothing pending here, and calling it without an open edit applies nothing.
void EditField::applyPending()
{
    // A number box checks its text first, as at the end of its own edit: also a text that never
    // made a value ("1,2,3" pasted whole) is refused with a word, not dropped.
    if (auto *spin = qobject_cast<HDoubleSpinBox *>(m_editor))
        spin->onEditFinished();
    else if (auto *spin = qobject_cast<HIntSpinBox *>(m_editor))
        spin->onEditFinished();
    // A refusal has cleared the flag through onValueRefused(), so only an edit that is still open
    // is applied.
    if (m_editStarted)
        onValueChangeFinish();
}

void EditField::onValueRefused(const QString &text)
{
    // Nothing of this edit is applied; cleared before the message, whose box
    // takes the focus and so ends the edit once more.
    m_editStarted = false;
    if (m_refreshing || !m_parameter)
        return;
    // Limits and decimals are taken from the box, so the message states the rules the box is set
    // to.
    if (auto *spin = qobject_cast<HDoubleSpinBox *>(m_editor)) {
        UserMessage::show(refusalText(text, m_parameter->name(), spin->minimum(), spin->maximum(),
                                      spin->decimals(), false));
        return;
    }
    if (auto *spin = qobject_cast<HIntSpinBox *>(m_editor)) {
        UserMessage::show(refusalText(text, m_parameter->name(), spin->minimum(), spin->maximum(), 0, true));
        return;
    }
    UserMessage::show(notNumberText(text, m_parameter->name()));
}

// Tests from the most basic fault to the range, and the first that fits gives the message. In a
// field of 0 to 10 with two decimals, a number typed as 12.345 is told about its decimals,
// although it is also too large.
QString EditField::refusalText(const QString &typed, const QString &field, double min, double max,
                               int decimals, bool whole)
{
    const TypedNumber number = TypedNumber::read(typed);
    if (!number.number) {
        // "4 711": a number but for the space, which is what is refused.
        QString joined;
        for (const QChar c : typed)
            if (!c.isSpace())
                joined += c;
        // Comparing with the trimmed text leaves out spaces at the ends: only one inside counts.
        // "4 711" joins to "4711" and gets the message on spaces, while "4 x" joins to "4x", still
        // no number, and gets the general one.
        if (joined != typed.trimmed() && TypedNumber::read(joined).number)
            return tr("Значение %1 не принято: в «%2» число пишется без пробелов.").arg(typed, field);
        return notNumberText(typed, field);
    }
    // A whole-number field ignores the decimals argument, and a negative count is taken as 0.
    const int shown = whole ? 0 : std::max(decimals, 0);
    // A limit at the edge of the type is no limit: it is not printed.
    const bool hasLow = std::isfinite(min) && min > -1e300;
    const bool hasHigh = std::isfinite(max) && max < 1e300;
    // Both texts are made even for a limit that does not count; each is used only after its hasLow
    // or hasHigh check.
    const QString low = editNumberText(min, shown);
    const QString high = editNumberText(max, shown);
    // In a field of 0 to 10, 3.5 gets the message with both limits. If either limit is missing,
    // the text says only that whole numbers are wanted.
    if (whole && !number.whole()) {
        if (hasLow && hasHigh)
            return notWholeText(typed, field, low, high);
        return decimalsText(typed, field, 0);
    }
    if (!whole && number.decimals > shown)
        return decimalsText(typed, field, shown);
    // A missing limit cannot be broken, so a field with no limits counts every number as inside.
    const bool inside = !(hasLow && number.value < min) && !(hasHigh && number.value > max);
    // Asked only for numbers inside the limits; one outside gets the range message, whatever its
    // number of digits.
    if (inside && !number.kept())
        return tr("Значение %1 не принято: в «%2» не больше %3 значащих цифр.")
            .arg(typed, field)
            .arg(TypedNumber::MaxSignificant);
    if (hasLow && hasHigh)
        return refusedText(typed, field, low, high);
    if (hasLow)
        return tr("Значение %1 не принято: «%2» допускает значения не меньше %3.").arg(typed, field, low);
    if (hasHigh)
        return tr("Значение %1 не принято: «%2» допускает значения не больше %3.").arg(typed, field, high);
    return notNumberText(typed, field);
}

QString EditField::decimalsText(const QString &typed, const QString &field, int decimals)
{
    // Zero decimals needs its own wording; refusalText() relies on it for whole-number fields that
    // lack a limit.
    if (decimals <= 0)
        return tr("Значение %1 не принято: «%2» допускает только целые значения.").arg(typed, field);
    return tr("Значение %1 не принято: в «%2» знаков после запятой не больше %3.")
        .arg(typed, field)
        .arg(decimals);
}

QString EditField::notWholeText(const QString &typed, const QString &field, const QString &low,
                                const QString &high)
{
    return tr("Значение %1 не принято: «%2» допускает только целые значения от %3 до %4.")
        .arg(typed, field, low, high);
}

QString EditField::notNumberText(const QString &typed, const QString &field)
{
    return tr("Значение %1 не принято: «%2» допускает только числа.").arg(typed, field);
}

QString EditField::refusedText(const QString &typed, const QString &field, const QString &low,
                               const QString &high)
{
    // One arg() call fills all four markers in a single pass, so a typed text that itself contains
    // something like "%3" is shown as typed.
    return tr("Значение %1 не принято: «%2» допускает значения от %3 до %4.").arg(typed, field, low, high);
}

// Watches the address line for the end of an edit and never swallows an event. It runs before the
// line edit handles the event, so an unfinished text has been replaced by the time the line edit
// acts on Return or on losing focus.
bool EditField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_editor || m_builtType != HParameter::TypeHostAddress)
        return QWidget::eventFilter(watched, event);
    bool ends = false;
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Key_Return is the main key and Key_Enter the one on the keypad; either ends the edit.
        ends = key == Qt::Key_Return || key == Qt::Key_Enter;
    } else if (event->type() == QEvent::FocusOut) {
        // The line edit's own context menu is no end of the edit.
        QWidget *popup = QApplication::activePopupWidget();
        ends = !(static_cast<QFocusEvent *>(event)->reason() == Qt::PopupFocusReason && popup &&
                 m_editor->isAncestorOf(popup));
    }
    if (ends)
        refuseUnfinishedAddress();
    return QWidget::eventFilter(watched, event);
}

// Handles only texts the validator calls incomplete. A full address returns at the first check and
// takes the usual way through editingFinished.
void EditField::refuseUnfinishedAddress()
{
    auto *line = qobject_cast<QLineEdit *>(m_editor);
    if (!line || !m_parameter || m_refreshing || line->hasAcceptableInput())
        return;
    const QString typed = line->text();
    // A text equal to the parameter's own is not refused, so leaving an untouched field brings no
    // message. It also stops a second message when the box below takes the focus, as the text has
    // been put back by then.
    if (typed == m_parameter->toString())
        return;
    // The address in use comes back before the message, whose box takes the focus.
    m_refreshing = true;
    line->setText(m_parameter->toString());
    m_refreshing = false;
    // The event goes on to the line edit after this and may still bring editingFinished; with the
    // flag down that applies nothing.
    m_editStarted = false;
    UserMessage::show(addressRefusedText(typed, m_parameter->name()));
}

QString EditField::addressRefusedText(const QString &typed, const QString &field)
{
    return tr("Адрес %1 не принят: «%2» — четыре числа от 0 до 255 через точку, например 192.168.0.3.")
        .arg(typed, field);
}

void EditField::onListItemRemove(QString txtData)
{
    // The type is checked because the cast below is valid only for a ParameterStringEnum. The box
    // is not refilled here and changed() is not emitted.
    if (m_parameter && m_parameter->type() == HParameter::TypeStringEnum)
        static_cast<ParameterStringEnum *>(m_parameter)->removeEntry(txtData);
}
