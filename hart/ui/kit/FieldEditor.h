#pragma once

#include "hart/data/HParameter.h"

#include <QAbstractListModel>
#include <QRect>
#include <QWidget>

class QPropertyAnimation;

// Large on-screen editors of one parameter of a parameter row. The caller hands
// an editor the row's edit rectangle and the parameter, shows it and ends the edit
// on signalBack(). The editors never own their parameter; one deleted while the
// editor is open is never touched again.
namespace NavuHart {

class HListView;

class FieldEditor : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QRect rectValue READ rectValue WRITE setRectValue)
public:
    explicit FieldEditor(QWidget *parent = nullptr);

    // The row's edit rectangle in main-window coordinates (corners inclusive).
    void setStartRect(int x1, int y1, int x2, int y2);
    const QRect &startRect() const { return m_startRect; }
    const QRect &endRect() const { return m_endRect; }
    QRect rectValue() const { return m_rectValue; }
    void setRectValue(const QRect &r);
    bool isAnimated() const { return m_animated; }
    QPropertyAnimation *animation() const { return m_animation; }

    // Loads the parameter and lays the editor out.
    virtual void setParameter(HParameter *parameter);
    // Grows the editor from the start to the end rectangle (animated editors only).
    virtual void showAnimated();
    virtual void focusEditor();
    // Writes the edited value; signalChanged() when the value changed, then signalBack().
    virtual void apply();

signals:
    void signalBack();
    void signalChanged();
    void signalHide();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void hideEvent(QHideEvent *event) override;

    bool m_animated = false;
    QPropertyAnimation *m_animation = nullptr;
    QRect m_startRect;
    QRect m_endRect;
    QRect m_rectValue;
};

// The items of an enumeration list, one row each; role Qt::UserRole + 1 gives the code.
class FieldEditorEnumModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum { CodeRole = Qt::UserRole + 1 };

    FieldEditorEnumModel(QObject *parent, const QList<EnumItem> *items);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The list is not copied and must outlive the model's use of it.
    void setItems(const QList<EnumItem> *items);
    void setRowHeight(int height) { m_rowHeight = height; }
    int rowHeight() const { return m_rowHeight; }
    int rowOfCode(int code) const;
    int rowOfText(const QString &text) const;
    int count() const { return rowCount(); }
    bool isEmpty() const { return count() == 0; }
    int currentCode() const { return m_currentCode; }
    void setCurrentCode(int code);

signals:
    void setCurrentIndex(const QModelIndex &index);

public slots:
    void onCurrentRowChanged(const QModelIndex &current, const QModelIndex &previous);

private:
    const QList<EnumItem> *m_items;
    int m_currentCode = -1;
    int m_rowHeight;
};

// A list of the enumeration's items growing out of the row; one tap chooses and applies.
class FieldEditorEnum : public FieldEditor {
    Q_OBJECT
public:
    explicit FieldEditorEnum(QWidget *parent = nullptr);

    void setParameter(HParameter *parameter) override;
    void apply() override;
    HListView *list() const { return m_list; }
    FieldEditorEnumModel *model() const { return m_model; }
    int rowHeight() const { return m_rowHeight; }

protected:
    void paintEvent(QPaintEvent *event) override;

private slots:
    void onItemClicked(const QModelIndex &index);

private:
    void showList(ParameterEnum *parameter);

    ParameterPointer m_parameter;
    FieldEditorEnumModel *m_model;
    HListView *m_list;
    int m_rowHeight;
    int m_frameWidth = 1;
};

} // namespace NavuHart
