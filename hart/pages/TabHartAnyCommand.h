#pragma once

#include "hart/ui/PageUpdates.h"
#include "hart/ui/Tab.h"

// Page 15: one HART command of the user's own, typed as hex characters (command,
// byte count, data), sent to the current device; the answer shown in hex.
namespace NavuHart {

class HButtonDescription;
class ParameterField;
class ParameterString;

class TabHartAnyCommand : public Tab, public AnyCommandPageUpdates {
    Q_OBJECT
public:
    explicit TabHartAnyCommand(QWidget *parent);
    ~TabHartAnyCommand() override;

    void buildPage() override;
    void onUpdateTabAnyHartCommand(const QByteArray &answer) override;

    ParameterString *requestText() const { return m_requestText; }
    ParameterString *answerText() const { return m_answerText; }
    HButtonDescription *sendButton() const { return m_sendButton; }

    // What is wrong with a request text for the engine, or an empty text.
    static QString requestProblem(const QString &text);

signals:
    void SgnBtnSendAnyClicked(const QString &text);

public slots:
    void onBtnSendClicked();
    void onInputChanged();

private:
    void buildLayout();

    ParameterString *m_requestText;
    ParameterString *m_answerText;
    HButtonDescription *m_sendButton = nullptr;
    QWidget *m_requestRow = nullptr;
    QWidget *m_answerRow = nullptr;
};

} // namespace NavuHart
