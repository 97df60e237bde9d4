#include "hart/ui/kit/EditField.h"

#include "framework/TypedNumber.h"
#include "hart/data/HParameter.h"
#include "hart/ui/kit/GlobalTexts.h"
#include "hart/ui/kit/HDoubleSpinBox.h"
#include "hart/ui/kit/HIntSpinBox.h"
#include "hart/ui/kit/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QRegExpValidator>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimeEdit>
#include <QTimer>
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

namespace NavuHart {

namespace {

// The widget that took the focus from an editor whose value was refused as it left.
QPointer<QWidget> g_refusedToward;
unsigned g_refusals = 0;

double lowerLimit(double x)
{
    return std::isnan(x) ? -DBL_MAX : x;
}

double upperLimit(double x)
{
    return std::isnan(x) ? DBL_MAX : x;
}

// A limit as the user would type it: a whole number in full, others in their shortest exact form.
QString numberText(double x)
{
    const QLocale &locale = GlobalTexts::locale();
    QString text = x == std::floor(x) && std::fabs(x) < 1e15
                       ? locale.toString(x + 0.0, 'f', 0)
                       : locale.toString(x, 'g', QLocale::FloatingPointShortest);
    return text.remove(locale.groupSeparator());
}

// The spin box's number format byte: 1 exponent form, anything else fixed point.
uchar formatByte(const ParameterDouble *p)
{
    return p->format() == 'E' ? 1 : p->format() == 'f' ? 2 : 0;
}

// A typed value beyond the row's limits: the row and its limits named.
QString limitsText(const QString &name, const QString &low, const QString &high)
{
    return EditField::tr("«%1»: значение вне пределов.\nДопустимо от %2 до %3.")
        .arg(name.simplified(), low, high);
}

// A typed text that is no number: the row, the text and the row's limits named.
QString notNumberText(const QString &name, const QString &typed, const QString &low, const QString &high)
{
    return EditField::tr("«%1»: «%2» не число.\nДопустимо от %3 до %4.")
        .arg(name.simplified(), typed, low, high);
}

// A typed text that is no whole number in a row of whole numbers.
QString notWholeText(const QString &name, const QString &typed, const QString &low, const QString &high)
{
    return EditField::tr("«%1»: «%2» не целое число.\nДопустимо от %3 до %4.")
        .arg(name.simplified(), typed, low, high);
}

QRegExpValidator *addressValidator(QObject *parent)
{
    const QString octet = QStringLiteral("(?:[0-1]?[0-9]?[0-9]|2[0-4][0-9]|25[0-5])");
    const QString pattern = QStringLiteral("^%1\\.%1\\.%1\\.%1$").arg(octet);
    return new QRegExpValidator(QRegExp(pattern, Qt::CaseSensitive), parent);
}

} // namespace

EditField::EditField(HParameter *parameter, QWidget *parent) : EditField(parent)
{
    setParameter(parameter);
}

EditField::EditField(QWidget *parent) : QWidget(parent)
{
    m_layout = new QHBoxLayout(this);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    connect(this, &EditField::signalApply, this, &EditField::onEdit);
    m_parameter.setOnDeleted([this] {
        if (m_editor)
            m_editor->setEnabled(false);
    });
}

bool EditField::isMultiLine() const
{
    return m_parameter && m_parameter->type() == HParameter::TypeString &&
           m_parameter->testFlag(HParameter::Display);
}

void EditField::setParameter(HParameter *p)
{
    if (!p)
        return;
    const int type = p->type();
    const bool multiLine = type == HParameter::TypeString && p->testFlag(HParameter::Display);
    // Multi-line texts get an editor kind of their own.
    const int kind = multiLine ? 0x100 | type : type;
    const bool known = type <= HParameter::TypeHostAddress;
    if (m_editor && known && m_editorType != kind) {
        m_editor->deleteLater();
        m_editor = nullptr;
    }
    m_refreshing = true;
    m_parameter = p;
    if (!known) {
        m_refreshing = false;
        return;
    }
    const bool reuse = m_editor != nullptr;

    switch (type) {
    case HParameter::TypeDouble: {
        auto *param = static_cast<ParameterDouble *>(p);
        auto *box = reuse ? static_cast<HDoubleSpinBox *>(m_editor) : new HDoubleSpinBox(this);
        if (!reuse) {
            connect(box, &HDoubleSpinBox::valueChanged, this, &EditField::onValueChangeStart);
            connect(box, &QAbstractSpinBox::editingFinished, this, &EditField::onValueChangeFinish);
        }
        box->setDecimals(param->precision());
        box->setFormat(formatByte(param));
        // A value held beyond the limits is shown as it is; an edit is still bounded
        // (refuseOutOfRange).
        const double held = param->value();
        double low = lowerLimit(param->minimum()), high = upperLimit(param->maximum());
        if (std::isfinite(held)) {
            low = std::min(low, held);
            high = std::max(high, held);
        }
        box->setRange(low, high);
        // Marked as the row marks it: the editor covers the row's own text.
        box->setNote(param->isOutOfLimits() ? param->toString().mid(param->valueText().size()) : QString());
        box->setValue(held);
        m_editor = box;
        break;
    }
    case HParameter::TypeInt: {
        auto *param = static_cast<ParameterInt *>(p);
        auto *box = reuse ? static_cast<HIntSpinBox *>(m_editor) : new HIntSpinBox(this);
        if (!reuse) {
            connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, &EditField::onValueChangeStart);
            connect(box, &QAbstractSpinBox::editingFinished, this, &EditField::onValueChangeFinish);
            connect(box, &HIntSpinBox::valueRefused, this, [this](const QString &typed) {
                // The box kept its value; the parameter is not written.
                m_editStarted = false;
                if (!m_parameter || m_parameter->type() != HParameter::TypeInt)
                    return;
                const auto *param = static_cast<const ParameterInt *>(m_parameter.get());
                const QString low = GlobalTexts::locale().toString(param->minimum());
                const QString high = GlobalTexts::locale().toString(param->maximum());
                refuse(TypedNumber::read(typed).whole()
                           ? limitsText(param->name(), low, high)
                           : notWholeText(param->name(), typed.trimmed(), low, high));
            });
        }
        box->setMaximum(param->maximum());
        box->setMinimum(param->minimum());
        box->setValue(param->value());
        box->setNoValue(!param->hasValue());
        m_editor = box;
        break;
    }
    case HParameter::TypeEnum: {
        auto *param = static_cast<ParameterEnum *>(p);
        auto *box = reuse ? static_cast<QComboBox *>(m_editor) : new QComboBox(this);
        if (!reuse) {
            box->setFocusPolicy(Qt::ClickFocus);
            connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &EditField::signalApply);
            // The item shown picked again changes no index, but is the user's choice too.
            connect(box, QOverload<int>::of(&QComboBox::activated), this, [this, box] {
                if (!m_refreshing && m_parameter && m_parameter->type() == HParameter::TypeEnum &&
                    box->currentData().isValid())
                    m_parameter->markEdited();
            });
        }
        box->clear();
        int current = -1;
        // A code the device did not give shows "-": an item of no code, which sets nothing.
        if (!param->hasValue()) {
            box->addItem(QStringLiteral("-"));
            current = 0;
        }
        if (const QList<EnumItem> *items = param->items()) {
            for (const EnumItem &item : *items) {
                box->addItem(item.text, int(item.code));
                if (param->hasValue() && item.code == param->value())
                    current = box->count() - 1;
            }
        }
        box->setCurrentIndex(current);
        m_editor = box;
        break;
    }
    case HParameter::TypeString: {
        auto *param = static_cast<ParameterString *>(p);
        if (multiLine) {
            auto *edit = reuse ? static_cast<QTextEdit *>(m_editor) : new QTextEdit(this);
            if (!reuse) {
                edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                connect(edit, &QTextEdit::textChanged, this, &EditField::signalApply);
            }
            edit->setPlainText(param->value());
            m_editor = edit;
        } else {
            auto *edit = reuse ? static_cast<QLineEdit *>(m_editor) : new QLineEdit(this);
            if (!reuse) {
                connect(edit, &QLineEdit::textChanged, this, &EditField::onValueChangeStart);
                connect(edit, &QLineEdit::editingFinished, this, &EditField::onValueChangeFinish);
            }
            edit->setMaxLength(param->maxLength());
            edit->setText(param->value());
            // A text longer than the field shows its beginning unless it is being typed.
            if (!edit->hasFocus())
                edit->setCursorPosition(0);
            m_editor = edit;
        }
        break;
    }
    case HParameter::TypeTime: {
        auto *param = static_cast<ParameterTime *>(p);
        auto *edit = reuse ? static_cast<QTimeEdit *>(m_editor) : new QTimeEdit(this);
        if (!reuse) {
            edit->setDisplayFormat(GlobalTexts::instance()->timeFormat);
            connect(edit, &QTimeEdit::timeChanged, this, &EditField::onValueChangeStart);
            connect(edit, &QAbstractSpinBox::editingFinished, this, &EditField::onValueChangeFinish);
        }
        // An open side of the range reaches the end of the day.
        edit->setTimeRange(param->minimum().isValid() ? param->minimum() : QTime(0, 0),
                           param->maximum().isValid() ? param->maximum() : QTime(23, 59, 59, 999));
        edit->setTime(param->value());
        m_editor = edit;
        break;
    }
    case HParameter::TypeDateTime: {
        auto *param = static_cast<ParameterDateTime *>(p);
        auto *edit = reuse ? static_cast<QDateTimeEdit *>(m_editor) : new QDateTimeEdit(this);
        if (!reuse) {
            edit->setDisplayFormat(GlobalTexts::instance()->dateTimeFormat);
            connect(edit, &QDateTimeEdit::dateTimeChanged, this, &EditField::onValueChangeStart);
            connect(edit, &QAbstractSpinBox::editingFinished, this, &EditField::onValueChangeFinish);
        }
        edit->clearMinimumDateTime();
        edit->clearMaximumDateTime();
        if (param->minimum().isValid())
            edit->setMinimumDateTime(param->minimum());
        if (param->maximum().isValid())
            edit->setMaximumDateTime(param->maximum());
        edit->setDateTime(param->value());
        m_editor = edit;
        break;
    }
    case HParameter::TypeHostAddress: {
        auto *edit = reuse ? static_cast<QLineEdit *>(m_editor) : new QLineEdit(this);
        if (!reuse) {
            edit->setValidator(addressValidator(edit));
            edit->installEventFilter(this);
            connect(edit, &QLineEdit::textChanged, this, &EditField::onValueChangeStart);
            connect(edit, &QLineEdit::editingFinished, this, &EditField::onValueChangeFinish);
        }
        edit->setText(p->toString());
        m_editor = edit;
        break;
    }
    default:
        break;
    }
    m_layout->addWidget(m_editor);
    m_editor->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    if (!reuse)
        guardWheel(m_editor);
    if (!m_editor->isEnabledTo(this))
        m_editor->setEnabled(true); // disabled when an earlier parameter was deleted
    m_editStarted = false;
    m_refreshing = false;
    m_editorType = kind;
}

void EditField::refresh()
{
    setParameter(m_parameter);
}

void EditField::onValueChangeStart()
{
    if (!m_refreshing)
        m_editStarted = true;
}

void EditField::onValueChangeFinish()
{
    if (!m_editStarted)
        return;
    m_editStarted = false;
    if (!m_refreshing)
        emit signalApply();
}

void EditField::refuse(const QString &message)
{
    // A press that took the focus from this editor was made with the refused value in
    // sight: it must not act on what the field holds instead. The note lasts only for
    // the event that moved the focus, and is taken before the message: its box takes
    // the focus as it shows.
    g_refusedToward = QApplication::focusWidget();
    ++g_refusals;
    QTimer::singleShot(0, qApp, [] { g_refusedToward.clear(); });
    if (MessageHandler *messages = MessageHandler::instance())
        messages->showWarning(message);
}

unsigned EditField::refusalCount()
{
    return g_refusals;
}

bool EditField::refusedTowards(const QWidget *widget)
{
    return widget && g_refusedToward.data() == widget;
}

bool EditField::refuseOutOfRange()
{
    if (m_parameter->type() != HParameter::TypeDouble)
        return false;
    auto *param = static_cast<ParameterDouble *>(m_parameter.get());
    auto *box = static_cast<HDoubleSpinBox *>(m_editor);
    // The text is read once, as every editor and dialog reads it: a text that is no number
    // of the row ("1,2,3", "1,234.5", "-", more decimals than the row shows) is refused
    // whole, never read as another number.
    const QString typed = box->typedText().trimmed();
    const TypedNumber number = TypedNumber::read(typed);
    const double low = lowerLimit(param->minimum()), high = upperLimit(param->maximum());
    QString message;
    if (typed.isEmpty())
        message = tr("поле ввода пусто");
    else if (!number.number)
        message = notNumberText(param->name(), typed, numberText(low), numberText(high));
    else if (number.value < low || number.value > high)
        message = limitsText(param->name(), numberText(low), numberText(high));
    else if (box->format() != 1 && number.decimals > box->decimals())
        message = tr("«%1»: значение %2 не принято: знаков после запятой не больше %3.")
                      .arg(param->name().simplified(), typed)
                      .arg(box->decimals());
    if (message.isEmpty())
        return false;
    refuse(message);
    refresh();
    return true;
}

bool EditField::refuseUnpackable()
{
    auto *param = static_cast<ParameterString *>(m_parameter.get());
    if (!param->isPackedAscii())
        return false;
    const QString text = isMultiLine() ? static_cast<QTextEdit *>(m_editor)->toPlainText()
                                       : static_cast<QLineEdit *>(m_editor)->text();
    const QChar c = ParameterString::firstUnpackable(text);
    if (c.isNull())
        return false;
    refuse(tr("недопустимый символ %1!").arg(c));
    refresh();
    return true;
}

void EditField::guardWheel(QWidget *editor)
{
    // A wheel never focuses an editor, and an editor without the focus passes the wheel
    // on to the page: scrolling a page never changes what it shows.
    if ((editor->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
        editor->setFocusPolicy(Qt::StrongFocus);
    editor->installEventFilter(this);
}

bool EditField::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Wheel && watched == m_editor && !m_editor->hasFocus()) {
        event->ignore();
        return true;
    }
    // An address line left or entered with an unfinished address ends no edit by
    // itself: it is refused with a message and shows the stored address again.
    const bool ending =
        event->type() == QEvent::FocusOut ||
        (event->type() == QEvent::KeyPress && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return ||
                                               static_cast<QKeyEvent *>(event)->key() == Qt::Key_Enter));
    auto *line = qobject_cast<QLineEdit *>(watched);
    if (ending && line && line == m_editor && m_editStarted && !m_refreshing && m_parameter &&
        m_parameter->type() == HParameter::TypeHostAddress && !line->hasAcceptableInput()) {
        m_editStarted = false;
        refuse(line->text().isEmpty() ? tr("поле ввода пусто") : tr("некорректный ввод!"));
        refresh();
    }
    return QWidget::eventFilter(watched, event);
}

void EditField::onEdit()
{
    if (m_refreshing || !m_parameter || !m_editor)
        return;
    if (refuseOutOfRange())
        return;
    // What the user applied is the user's choice ("-" of an enum sets nothing).
    const auto *combo = qobject_cast<QComboBox *>(m_editor);
    if (!combo || combo->currentData().isValid())
        m_parameter->markEdited();
    switch (m_parameter->type()) {
    case HParameter::TypeDouble:
        static_cast<ParameterDouble *>(m_parameter.get())
            ->setValue(static_cast<HDoubleSpinBox *>(m_editor)->value());
        break;
    case HParameter::TypeInt:
        static_cast<ParameterInt *>(m_parameter.get())->setValue(static_cast<QSpinBox *>(m_editor)->value());
        break;
    case HParameter::TypeEnum: {
        auto *box = static_cast<QComboBox *>(m_editor);
        // "-" (an item of no code) or no item is no value.
        if (box->currentData().isValid())
            static_cast<ParameterEnum *>(m_parameter.get())->setValue(uchar(box->currentData().toInt()));
        break;
    }
    case HParameter::TypeString: {
        auto *param = static_cast<ParameterString *>(m_parameter.get());
        if (refuseUnpackable())
            return;
        if (isMultiLine()) {
            auto *edit = static_cast<QTextEdit *>(m_editor);
            QString text = edit->toPlainText();
            if (text.size() > param->maxLength()) {
                text.truncate(param->maxLength());
                param->setValue(text);
                m_refreshing = true;
                edit->setPlainText(text);
                m_refreshing = false;
            } else {
                param->setValue(text);
            }
        } else {
            param->setValue(static_cast<QLineEdit *>(m_editor)->text());
        }
        break;
    }
    case HParameter::TypeTime:
        static_cast<ParameterTime *>(m_parameter.get())->setValue(static_cast<QTimeEdit *>(m_editor)->time());
        break;
    case HParameter::TypeDateTime:
        static_cast<ParameterDateTime *>(m_parameter.get())
            ->setValue(static_cast<QDateTimeEdit *>(m_editor)->dateTime());
        break;
    case HParameter::TypeHostAddress:
        static_cast<ParameterHostAddress *>(m_parameter.get())
            ->setValue(QHostAddress(static_cast<QLineEdit *>(m_editor)->text()));
        break;
    default:
        break;
    }
    emit changed();
}

void EditField::selectAll()
{
    if (!m_parameter || !m_editor)
        return;
    m_editor->setFocus(Qt::OtherFocusReason);
    if (auto *edit = qobject_cast<QTextEdit *>(m_editor))
        edit->selectAll();
    else if (auto *line = qobject_cast<QLineEdit *>(m_editor))
        line->selectAll();
    else if (auto *spin = qobject_cast<QAbstractSpinBox *>(m_editor))
        spin->selectAll();
}

void EditField::setEditorPalette(const QPalette &palette)
{
    if (m_editor)
        m_editor->setPalette(palette);
}

} // namespace NavuHart
