#pragma once

#include <QList>
#include <QWidget>
#include <vector>

class QLabel;
class QLayout;

// A plain form row: a label with a parameter's name beside or above its editor, or a
// caption over several editors side by side.
namespace NavuHart {

class EditField;
class HParameter;

class PrField : public QWidget {
    Q_OBJECT
public:
    enum Flag : uchar { CaptionForm = 0x01, SuffixAdded = 0x02 };

    PrField(const QString &caption, QWidget *parent = nullptr);
    // mode 0: label above, 1: label at the left, 2: no label.
    PrField(HParameter *parameter, QWidget *parent, uchar mode);
    PrField(HParameter *parameter, int labelWidth, QWidget *parent, uchar mode);

    void addParameter(HParameter *parameter);
    void refresh();
    void setEditorHeight(int height);
    void setLabelSuffix(const QString &suffix);
    void setLabelSuffix(HParameter *parameter);
    int labelWidth() const { return m_labelWidth; }
    void setLabelWidth(int width) { m_labelWidth = width; }
    bool testFlag(uchar mask) const { return (m_flags & mask) != 0; }
    void setFlag(uchar mask, bool on);
    static void clearLayoutSpacing(QLayout *layout);

    EditField *editor() const { return m_editor; }
    const QList<EditField *> &editors() const { return m_editors; }
    QLabel *label() const { return m_label; }

signals:
    void changed();
    void signalShow();
    void signalHide();
    void signalFocusOut();

public slots:
    void selectAll();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void build(HParameter *parameter, uchar mode);

    EditField *m_editor = nullptr;
    QList<EditField *> m_editors;
    QLabel *m_label = nullptr;
    int m_labelWidth = -1;
    uchar m_flags = 0;
};

// A small table of integers read through an offset.
class ParameterContainer {
public:
    virtual ~ParameterContainer() = default;
    virtual int query() const { return 0; }
    void resize(int n) { m_values.resize(size_t(qMax(0, n))); }
    void setValue(int index, int value);
    int value(int index) const;
    void setOffset(int offset) { m_offset = offset; }

private:
    std::vector<int> m_values;
    int m_offset = 0;
};

} // namespace NavuHart
