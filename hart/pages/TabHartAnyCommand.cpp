/*
 * Lets the user type a raw command as hex text and shows the reply in hex. Typing and sending both
 * pass the text through onInputChanged, which normalises it in the request parameter. Sending then
 * checks it with requestProblem and either warns or emits the text as a signal. The reply comes
 * back separately through onUpdateTabAnyHartCommand.
 */
#include "hart/pages/TabHartAnyCommand.h"

#include "hart/data/HParameter.h"
#include "hart/ui/kit/HButton.h"
#include "hart/ui/kit/KitWidgets.h"
#include "hart/ui/kit/MessageBox.h"
#include "hart/ui/kit/ParameterField.h"
#include "hart/ui/kit/UiStyle.h"

#include <QGridLayout>

namespace NavuHart {

TabHartAnyCommand::TabHartAnyCommand(QWidget *parent)
    : Tab(tr("HART\nпослать команду"), parent),
      m_requestText(new ParameterString(tr("Запрос"), 50, HParameter::OwnName)),
      m_answerText(new ParameterString(tr("Ответ от прибора"), 100, HParameter::OwnName))
{
    m_requestText->setHexInput(true);
    m_answerText->setHexInput(true);
    m_answerText->setEditable(true);
}

TabHartAnyCommand::~TabHartAnyCommand()
{
    // The page owns both parameters: they are plain objects made in the constructor, with no Qt
    // parent to delete them.
    delete m_requestText;
    delete m_answerText;
}

void TabHartAnyCommand::buildPage()
{
    buildLayout();
    createTitleBar(1, -1);
    Tab::buildPage();
}

void TabHartAnyCommand::buildLayout()
{
    createScrollArea();
    QGridLayout *grid = contentLayout();
    QWidget *content = contentWidget();
    grid->addWidget(new HLabel(tr("Строка HEX символов \nHART команды:"), content), 0, 1);
    m_requestRow = addParameterField(m_requestText, 1, 1);
    // The label above already serves as caption, so the row's own title is hidden. The connection
    // made here is what normalises the text while it is being typed.
    if (auto *row = qobject_cast<ParameterField *>(m_requestRow)) {
        row->setTitleVisible(false);
        connect(row, &ParameterField::signalChanged, this, &TabHartAnyCommand::onInputChanged);
    }
    auto *hint = new HLabel(QStringLiteral("%1%2%3%4")
                                .arg(tr("Первые два hex символа = Код команды,\n"),
                                     tr("Вторые два = Кол-во байт,\n"), tr("Всего не более 50 символов,\n"),
                                     tr("Контрольная сумма добавляется \nв конце автоматически\n")),
                            content);
    hint->setCyanText();
    hint->setFont(UiFonts::instance()[6]);
    grid->addWidget(hint, 2, 1);
    grid->addWidget(new HLabel(tr("Ответ от прибора \nHEX строка:"), content), 3, 1);
    m_answerRow = addParameterField(m_answerText, 4, 1);
    if (auto *row = qobject_cast<ParameterField *>(m_answerRow))
        row->setTitleVisible(false);
    m_sendButton = new HButtonDescription(tr("Послать команду"), content);
    m_sendButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    connect(m_sendButton, &HButton::clicked, this, &TabHartAnyCommand::onBtnSendClicked);
    grid->addWidget(m_sendButton, 5, 1);
}

void TabHartAnyCommand::onInputChanged()
{
    // Spaces may be typed between bytes but are not kept: "0a 01 ff" becomes "0A01FF". The
    // parameter is changed directly, so the row has to be repainted to show it.
    QString text = m_requestText->value().toUpper();
    text.remove(QLatin1Char(' '), Qt::CaseSensitive);
    m_requestText->setValue(text);
    if (m_requestRow)
        m_requestRow->update();
}

// Checks run from the single character to the whole text, so the user hears of a bad character
// before a bad length. "0300" passes, "030" fails as odd, and "03" fails because the byte count is
// absent.
QString TabHartAnyCommand::requestProblem(const QString &text)
{
    for (const QChar c : text) {
        const ushort u = c.unicode();
        const bool hex = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f');
        if (!hex)
            return tr("недопустимый символ %1: только hex символы 0-9, A-F").arg(c);
    }
    if (text.size() % 2 != 0)
        return tr("нечётное число hex символов: по два на байт");
    if (text.size() < 4)
        return tr("нужны код команды и кол-во байт (не менее 4 hex символов)");
    return QString();
}

void TabHartAnyCommand::onBtnSendClicked()
{
    // Normalising first means that the check and the emitted signal see the same text, without
    // spaces.
    onInputChanged();
    const QString problem = requestProblem(m_requestText->value());
    // A refused text is not sent, even when there is no message handler to show the reason.
    if (!problem.isEmpty()) {
        if (MessageHandler *messages = MessageHandler::instance())
            messages->showWarning(problem);
        return;
    }
    emit SgnBtnSendAnyClicked(m_requestText->value());
}

void TabHartAnyCommand::onUpdateTabAnyHartCommand(const QByteArray &answer)
{
    // Each byte gives two digits, leading zero included: bytes 3 and 10 show as "030A".
    m_answerText->setValue(QString::fromLatin1(answer.toHex()).toUpper());
    if (m_answerRow)
        m_answerRow->update();
}

} // namespace NavuHart
