/*
 * Shows a device's identity and lets the user edit its date, texts and preamble count. Data read
 * back arrives in two ways: the update methods fill the parameters at once, while the set methods
 * only store a value with its "given" flag until applyInformation passes them on together. Writing
 * goes the other way: the fields are checked, packed and emitted with a set of edited arguments,
 * and the edit marks are cleared once the request is accepted. The device family reported by the
 * engine decides which software revision is shown, how the serial text is decoded and which fields
 * may be edited.
 */
#include "hart/pages/TabHartInfo.h"

#include "hart/data/HParameter.h"
#include "hart/engine/HartHandler.h"
#include "hart/pages/ShownGiven.h"
#include "hart/ui/kit/HButton.h"
#include "hart/ui/kit/KitWidgets.h"
#include "hart/ui/kit/MessageBox.h"

#include <QDate>
#include <QGridLayout>
#include <QRegularExpression>

namespace NavuHart {

namespace {

// The first character Latin-1 cannot carry, or a null character.
QChar firstNonLatin1(const QString &text)
{
    // Characters up to 0xFF pass; this is the looser test for the long tag, which is not packed.
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return c;
    }
    return QChar();
}

// A field's caption on one line, without its colon.
QString caption(const HParameter *parameter)
{
    // A hyphen before a line break is a word split and must go first: "преам-\nбул" becomes
    // "преамбул". Replacing line breaks first would leave "преам- бул". The final simplified()
    // collapses double spaces, such as the one left by "Версия\n HART".
    QString text = parameter->name();
    text.replace(QStringLiteral("-\n"), QString()).replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.remove(QLatin1Char(':'));
    return text.simplified();
}

} // namespace

TabHartInfo::TabHartInfo(QWidget *parent) : Tab(tr("HART\nинформация о приборе"), parent)
{
    // OwnName is set on every parameter here; ReadOnly is what separates device facts from the
    // fields a user may write.
    const uchar fixed = HParameter::OwnName | HParameter::ReadOnly;
    const uchar editable = HParameter::OwnName;
    m_expandedType = new ParameterString(tr("Расширенный\nтип прибора:"), 10, fixed);
    m_hartRevision = new ParameterInt(tr("Версия\n HART протокола:"), 1, 1000, fixed);
    m_deviceRevision = new ParameterInt(tr("Версия\nприбора:"), 1, 1000, fixed);
    // Three parameters share this caption because the software revision can be a whole number, a
    // fraction or a text. buildPage puts one of them on the page.
    m_softwareRevision = new ParameterInt(tr("Версия ПО:"), 1, 1000, fixed);
    m_softwareRevisionValue = new ParameterDouble(tr("Версия ПО:"), 0, 1000, fixed);
    m_hardwareRevision = new ParameterInt(tr("Версия модулей:"), 1, 1000, fixed);
    m_serialNumber = new ParameterString(tr("Заводской\nномер:"), 24, fixed);
    m_softwareRevisionText = new ParameterString(tr("Версия ПО:"), 24, fixed);
    m_deviceName = new ParameterString(tr("Имя прибора:"), 20, fixed);
    m_date = new ParameterString(tr("Дата:"), 10, editable);
    m_tag = new ParameterString(tr("Заголовок:"), TagLength, editable);
    m_descriptor = new ParameterString(tr("Описание:"), DescriptorLength, editable);
    m_message = new ParameterString(tr("Заметки:"), MessageLength, editable);
    m_preambles = new ParameterInt(tr("Кол-во преам-\nбул в ответе:"), PreamblesMin, PreamblesMax, editable);
    m_longTag = new ParameterString(tr("Длинный\nзаголовок:"), LongTagLength, editable);
    const QString flagNames[6] = {
        tr("Многосенсорное устро-во:"), tr("EEPROM Control:"),
        tr("Protocol Bridge Device:"),  tr("IEEE 802.15.4 2.4Ggz DSSS with O-QPSK Modulation:"),
        tr("С8PSK capable Device:"),    tr("С8PSK in Multi-Drop Only:")};
    for (int i = 0; i < 6; ++i)
        m_flags[i] = new ParameterInt(flagNames[i], 0, 1, fixed);
    // The connection is made once, here, so the engine has to exist before this page for
    // signalDisplay to reach it.
    if (HartHandler *engine = HartHandler::instance())
        connect(this, &Tab::signalDisplay, engine, &HartHandler::ReadAction);
}

TabHartInfo::~TabHartInfo()
{
    // The parameters belong to the page. A new one must be added to this list as well, or it
    // leaks; the flags are deleted in their own loop.
    const HParameter *all[] = {m_expandedType,
                               m_hartRevision,
                               m_deviceRevision,
                               m_softwareRevision,
                               m_softwareRevisionValue,
                               m_hardwareRevision,
                               m_serialNumber,
                               m_softwareRevisionText,
                               m_deviceName,
                               m_date,
                               m_tag,
                               m_descriptor,
                               m_message,
                               m_preambles,
                               m_longTag};
    for (const HParameter *p : all)
        delete p;
    for (ParameterInt *p : m_flags)
        delete p;
}

void TabHartInfo::buildPage()
{
    setRebuildOnShow(true);
    createScrollArea();
    createTitleBar(0, -1);
    m_readButton = addTitleBarButton(0, tr("Чтение параметров"), 200);
    connect(m_readButton, &HButton::clicked, this, &TabHartInfo::onReadBtnClicked);
    m_writeButton = addTitleBarButton(0, tr("Запись параметров"), 200);
    connect(m_writeButton, &HButton::clicked, this, &TabHartInfo::onWriteBtnClicked);
    QGridLayout *grid = contentLayout();
    const QMargins margins = grid->contentsMargins();
    grid->setContentsMargins(margins.left(), 1, margins.right(), 1);

    const HartHandler *engine = HartHandler::instance();
    // The software row is chosen while the page is being built, so a change of device family shows
    // only after another build. With no engine, the whole number is used.
    HParameter *software = m_softwareRevision;
    if (engine && engine->isEjx())
        software = m_softwareRevisionValue;
    else if (engine && engine->isDeltabarS())
        software = m_softwareRevisionText;
    HParameter *left[] = {m_expandedType, m_hartRevision, software, m_hardwareRevision, m_serialNumber};
    // The device revision sits between the HART revision and the software revision.
    addParameterField(left[0], 2, 0);
    addParameterField(left[1], 3, 0);
    addParameterField(m_deviceRevision, 4, 0);
    addParameterField(left[2], 5, 0);
    addParameterField(left[3], 6, 0);
    addParameterField(left[4], 7, 0);
    // The right column takes grid rows 2 to 8, the flags' heading row 9 and the flags rows 10 to
    // 15. Adding a field here means moving the heading and the flags down.
    HParameter *right[] = {m_deviceName, m_date, m_tag, m_descriptor, m_message, m_preambles, m_longTag};
    for (int i = 0; i < 7; ++i) {
        QWidget *row = addParameterField(right[i], 2 + i, 1);
        // The row is held as a plain QWidget, so the connection is made by signal name and
        // resolved at run time. Renaming the signal or the slot would still compile but break it.
        // The long tag is left out because it may keep small letters.
        if (row && (right[i] == m_tag || right[i] == m_descriptor || right[i] == m_message))
            connect(row, SIGNAL(signalChanged()), this, SLOT(onTextChanged()));
    }
    auto *label = new HLabel(tr("Флажки устройства:"), contentWidget());
    grid->addWidget(label, 9, 1);
    for (int i = 0; i < 6; ++i)
        addParameterField(m_flags[i], 10 + i, 1);
    Tab::buildPage();
}

void TabHartInfo::repaintContent()
{
    // The content widget may not exist yet, since values can arrive before the page is built.
    if (QWidget *content = contentWidget())
        content->update();
}

void TabHartInfo::onReadBtnClicked()
{
    // The result is ignored: unlike a write, a read has no edit marks to clear.
    requestLocked([this] { emit sgnReadBtn(); });
}

void TabHartInfo::onTextChanged()
{
    // Packed ASCII has capital letters only.
    for (ParameterString *p : {m_tag, m_descriptor, m_message}) {
        // A text already in capitals is not set again. The repaint afterwards is needed because
        // the change is made in the parameters, not in the row widgets.
        const QString upper = p->value().toUpper();
        if (upper != p->value())
            p->setValue(upper);
    }
    repaintContent();
}

// The message names the field by its caption, as in "Дата: введите дату в виде ДД/ММ/ГГГГ". The
// result is always false, and onWriteBtnClicked ignores it and returns by itself.
bool TabHartInfo::refuse(const ParameterString *field, const QString &reason)
{
    if (MessageHandler *messages = MessageHandler::instance())
        messages->showWarning(tr("%1: %2").arg(caption(field), reason));
    return false;
}

// Accepts day/month/year with one or two digits for day and month, exactly four for the year, and
// spaces around. "5/3/2024" gives 5, 3 and 124. On failure the outputs are left untouched.
bool TabHartInfo::parseDate(const QString &text, uchar *day, uchar *month, uchar *year)
{
    static const QRegularExpression form(QStringLiteral("^\\s*(\\d{1,2})/(\\d{1,2})/(\\d{4})\\s*$"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return false;
    // QDate takes year, month, day, the reverse of the typed order. It also catches what the
    // pattern lets through, such as 31/02/2024.
    const QDate date(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
    // The device keeps the year as an offset from 1900 in one byte.
    if (!date.isValid() || date.year() < 1900 || date.year() > 1900 + 255)
        return false;
    *day = uchar(date.day());
    *month = uchar(date.month());
    *year = uchar(date.year() - 1900);
    return true;
}

void TabHartInfo::onWriteBtnClicked()
{
    // Capitals come first, so that small letters are converted rather than refused by the packing
    // check below. All checks are done before anything is packed or emitted, so a refused field
    // stops the whole write.
    onTextChanged();
    for (const ParameterString *p : {m_tag, m_descriptor, m_message}) {
        const QChar c = ParameterString::firstUnpackable(p->value());
        if (!c.isNull()) {
            refuse(p, tr("недопустимый символ %1!").arg(c));
            return;
        }
    }
    const QChar wide = firstNonLatin1(m_longTag->value());
    if (!wide.isNull()) {
        refuse(m_longTag, tr("недопустимый символ %1!").arg(wide));
        return;
    }
    // Starting from the bytes last stored by setDate lets a skipped date go back unchanged;
    // otherwise parseDate overwrites all three.
    uchar day = m_dateBytes[0], month = m_dateBytes[1], year = m_dateBytes[2];
    // A date the device did not give and the user left empty goes back as it came: no change
    // to write.
    const bool dateLeft = m_date->value().trimmed().isEmpty() && !m_dateGiven;
    if (!dateLeft && !parseDate(m_date->value(), &day, &month, &year)) {
        refuse(m_date, tr("введите дату в виде ДД/ММ/ГГГГ"));
        return;
    }
    // The sizes are packed bytes. Packed ASCII holds four characters in three bytes, so 6, 12 and
    // 24 bytes carry 8, 16 and 32 characters.
    const QByteArray tag = packAscii(m_tag->value(), 6);
    const QByteArray descriptor = packAscii(m_descriptor->value(), 12);
    const QByteArray message = packAscii(m_message->value(), 24);
    EditedSet edited;
    // The numbers are positions in sgnWriteBtn's argument list, from 0 for the tag to 7 for the
    // preambles. One date field stands for three arguments, 1 to 3, so they are marked together.
    // Changing the signal's argument order means changing these numbers too.
    edited.add(0, m_tag).add(1, m_date).add(2, m_date).add(3, m_date).add(4, m_descriptor).add(5, m_message);
    edited.add(6, m_longTag).add(7, m_preambles);
    const QString longTag = m_longTag->value();
    const uchar preambles = uchar(m_preambles->value());
    // The edits went with the store: a later write sends only what is edited since.
    if (requestLocked([&] {
            // The lambda captures local variables by reference, so it has to run before
            // requestLocked returns. When that returns false, the edit marks stay and the next
            // write includes them again.
            emit sgnWriteBtn(tag, day, month, year, descriptor, message, longTag, preambles, edited.bits());
        }))
        clearEdits();
}

// Shared by both identity updates, whose first six arguments are the same. The fractional software
// revision sits at a different place in each, so the caller passes its index as valueArg.
void TabHartInfo::showRevisions(const ArgsGiven &given, int valueArg, uchar typeHigh, uchar typeLow,
                                uchar hartRevision, uchar deviceRevision, uchar softwareRevision,
                                uchar hardwareRevision, float softwareRevisionValue)
{
    // The two type bytes are written in hex without padding: 0x37 and 0x05 give "0x37:5". The flag
    // of the high byte stands for both.
    showGiven(m_expandedType,
              QStringLiteral("0x%1:%2").arg(QString::number(typeHigh, 16), QString::number(typeLow, 16)),
              given[0]);
    showGiven(m_hartRevision, hartRevision, given[2]);
    showGiven(m_deviceRevision, deviceRevision, given[3]);
    // A Deltabar S also fills the whole number here, but its visible row is the text one, filled
    // by updateSoftwareRevisionAscii.
    const HartHandler *engine = HartHandler::instance();
    if (engine && engine->isEjx())
        showGiven(m_softwareRevisionValue, double(softwareRevisionValue), given[valueArg]);
    else
        showGiven(m_softwareRevision, softwareRevision, given[4]);
    showGiven(m_hardwareRevision, hardwareRevision, given[5]);
}

void TabHartInfo::updateIdentity(uchar typeHigh, uchar typeLow, uchar hartRevision, uchar deviceRevision,
                                 uchar softwareRevision, uchar hardwareRevision, uchar id0, uchar id1,
                                 uchar id2, uchar idExtension, float softwareRevisionValue)
{
    const ArgsGiven g = m_shown.given(ReadBackList::Identity);
    // Counting from 0, the fractional revision is argument 10 of this method, after the four
    // serial bytes; the serial number itself starts at 6.
    showRevisions(g, 10, typeHigh, typeLow, hartRevision, deviceRevision, softwareRevision, hardwareRevision,
                  softwareRevisionValue);
    // The bytes are joined high byte first: 1, 2, 3 give 66051. A non-zero extension is appended
    // as a fourth, lowest byte, so an extension of 4 gives 16909060. Zero means a three-byte
    // number.
    const quint64 id = quint64(id0) * 65536 + quint64(id1) * 256 + id2;
    showGiven(m_serialNumber, QString::number(idExtension != 0 ? id * 256 + idExtension : id), g[6]);
    repaintContent();
}

void TabHartInfo::updateIdentityAscii(uchar typeHigh, uchar typeLow, uchar hartRevision, uchar deviceRevision,
                                      uchar softwareRevision, uchar hardwareRevision,
                                      float softwareRevisionValue, uchar s0, uchar s1, uchar s2, uchar s3,
                                      uchar s4, uchar s5, uchar s6, uchar s7, uchar s8, uchar s9, uchar s10,
                                      uchar s11, uchar s12, uchar s13, uchar s14, uchar s15, uchar s16,
                                      uchar s17, uchar s18, uchar s19, uchar s20, uchar s21, uchar s22,
                                      uchar s23)
{
    const uchar serial[24] = {s0,  s1,  s2,  s3,  s4,  s5,  s6,  s7,  s8,  s9,  s10, s11,
                              s12, s13, s14, s15, s16, s17, s18, s19, s20, s21, s22, s23};
    const ArgsGiven g = m_shown.given(ReadBackList::IdentityText);
    // In this argument list the fractional revision comes before the serial bytes, so it is
    // argument 6 and the serial starts at 7.
    showRevisions(g, 6, typeHigh, typeLow, hartRevision, deviceRevision, softwareRevision, hardwareRevision,
                  softwareRevisionValue);
    const HartHandler *engine = HartHandler::instance();
    // A SITRANS P DS serial is plain text over all 24 bytes. For the others just the first 12
    // bytes are used, as packed ASCII, which makes 16 characters.
    if (engine && engine->isSitransPDs())
        showGiven(m_serialNumber, unpackedText(serial, 24), g[7]);
    else
        showGiven(m_serialNumber, packedText(QByteArray(reinterpret_cast<const char *>(serial), 12), 12),
                  g[7]);
    repaintContent();
}

void TabHartInfo::updateSoftwareRevisionAscii(uchar r0, uchar r1, uchar r2, uchar r3, uchar r4, uchar r5,
                                              uchar r6, uchar r7)
{
    const HartHandler *engine = HartHandler::instance();
    const uchar text[8] = {r0, r1, r2, r3, r4, r5, r6, r7};
    // Families other than Deltabar S get an empty text, since their software revision is shown
    // through another parameter.
    showGiven(m_softwareRevisionText, engine && engine->isDeltabarS() ? unpackedText(text, 8) : QString(),
              m_shown.given(ReadBackList::SoftwareRevisionText)[0]);
    repaintContent();
}

void TabHartInfo::setTag(const QString &tag)
{
    // Like the other set methods, this one leaves the visible field alone until applyInformation.
    // The tag's flag is at index 1 of its read-back, where the descriptor, date, message and long
    // tag use index 0.
    m_tagText = tag;
    m_tagGiven = m_shown.given(ReadBackList::InfoTag)[1];
}

void TabHartInfo::setDescriptor(const QString &descriptor)
{
    m_descriptorText = descriptor;
    m_descriptorGiven = m_shown.given(ReadBackList::InfoDescriptor)[0];
}

void TabHartInfo::setDate(uchar day, uchar month, uchar year)
{
    m_dateGiven = m_shown.given(ReadBackList::InfoDate)[0];
    // The raw bytes are kept beside the text so that onWriteBtnClicked can return them unchanged.
    m_dateBytes[0] = day;
    m_dateBytes[1] = month;
    m_dateBytes[2] = year;
    // Bytes 5, 3, 124 become "05/03/2024", a form parseDate turns back into the same bytes. An
    // impossible date, such as month 0, becomes an empty text.
    const QDate date(1900 + year, month, day);
    m_dateText = date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

void TabHartInfo::setMessage(const QString &message)
{
    m_messageText = message;
    m_messageGiven = m_shown.given(ReadBackList::InfoNote)[0];
}

void TabHartInfo::setPreamblesAndFlags(uchar preambles, uchar flags)
{
    // Both values come from one read-back but carry separate flags, so one can be given without
    // the other.
    const ArgsGiven g = m_shown.given(ReadBackList::InfoPreamble);
    m_preamblesGiven = g[0];
    m_flagsGiven = g[1];
    m_preambleCount = preambles;
    m_flagsByte = flags;
}

void TabHartInfo::setLongTag(const QString &longTag)
{
    m_longTagGiven = m_shown.given(ReadBackList::InfoLongTag)[0];
    // The padding of the 32 bytes is no part of the text (the engine pads it again).
    int length = longTag.size();
    // Trailing spaces alone are cut, so leading and inner ones survive; a tag made up of spaces
    // ends up empty.
    while (length > 0 && longTag.at(length - 1) == QLatin1Char(' '))
        --length;
    m_longTagText = longTag.left(length);
}

// Call this after the set methods, as it passes on whatever they stored last. The device name
// comes as an argument and is set without a "given" flag.
void TabHartInfo::applyInformation(const QString &deviceName)
{
    m_deviceName->setValue(deviceName);
    showGiven(m_date, m_dateText, m_dateGiven);
    showGiven(m_tag, m_tagText, m_tagGiven);
    showGiven(m_descriptor, m_descriptorText, m_descriptorGiven);
    showGiven(m_message, m_messageText, m_messageGiven);
    showGiven(m_preambles, m_preambleCount, m_preamblesGiven);
    const HartHandler *engine = HartHandler::instance();
    const bool ejx = engine && engine->isEjx(), eja = engine && engine->isEja();
    const bool pr5335 = engine && engine->isPr5335();
    // Editing is decided again on each call, so a field locked for one device opens again for
    // another. EJX, EJA and PR5335 lock the preamble count; EJA locks the long tag as well.
    m_preambles->setEditable(!(ejx || pr5335 || eja));
    m_longTag->setEditable(!eja);
    showGiven(m_longTag, m_longTagText, m_longTagGiven);
    // The masks follow the order of the flag captions in the constructor and skip 0x10 and 0x20. A
    // flags byte of 0x41 shows 1 in the first and fifth rows and 0 in the rest.
    const uchar bits[6] = {0x01, 0x02, 0x04, 0x08, 0x40, 0x80};
    for (int i = 0; i < 6; ++i)
        showGiven(m_flags[i], (m_flagsByte & bits[i]) ? 1 : 0, m_flagsGiven);
    repaintContent();
}

} // namespace NavuHart
