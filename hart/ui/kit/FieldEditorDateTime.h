#pragma once

#include "hart/ui/kit/FieldEditor.h"

namespace NavuHart {

class SelectorDateTime;

// A date and time drum selector for time and date-time parameters.
class FieldEditorDateTime : public FieldEditor {
    Q_OBJECT
public:
    explicit FieldEditorDateTime(QWidget *parent = nullptr);

    void setParameter(HParameter *parameter) override;
    void apply() override;
    SelectorDateTime *selector() const { return m_selector; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private slots:
    void onSelectorApply();

private:
    ParameterPointer m_parameter;
    SelectorDateTime *m_selector;
};

} // namespace NavuHart
