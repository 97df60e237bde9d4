#pragma once

#include <QDialog>
#include <QList>
#include <QPair>

class FlukeHandler;
class HParameter;
class PrField;
class QGridLayout;
class QLabel;

// The base of the reference dialogs an automatic procedure opens before a
// measurement stage: caption and editor rows of the controller's settings,
// "Выбрать" and "Отмена" below. Edits reach the controller's settings at once
// and mark them changed; anything but "Выбрать" asks the page to stop.
class DialogCalibAutoMeas : public QDialog {
    Q_OBJECT

public:
    // Shows or hides a row's editor and caption together.
    void setRowVisible(PrField *field, bool visible);
    bool isRowVisible(PrField *field) const;
    // The caption label of a row; null when the field has no row.
    QLabel *rowLabel(PrField *field) const;
    // The row editor of a controller setting; null when the dialog has none.
    PrField *fieldOf(const HParameter *p) const;

protected:
    explicit DialogCalibAutoMeas(FlukeHandler *handler);
    // Caption and editor in the next row; minimum size policy on the label, and
    // on the editor too when editorMinimum.
    PrField *addRow(HParameter *p, bool editorMinimum);
    // The buttons row and the spacer below it.
    void finishRows();

    FlukeHandler *flukeHandler;
    QList<QPair<PrField *, QLabel *>> rows;

private:
    QGridLayout *m_grid;
};

// Voltage and current stages: how the reference voltage is set and the link to
// the KR70 or the auxiliary calibrator.
class DialogCalibAutoMeasSource : public DialogCalibAutoMeas {
    Q_OBJECT

public:
    void updateRows();

protected:
    DialogCalibAutoMeasSource(FlukeHandler *handler, bool current);

    PrField *referenceResistor = nullptr;
    PrField *sourceMode = nullptr;
    PrField *comparatorPort = nullptr;
    PrField *connection = nullptr;
    PrField *address = nullptr;
    PrField *port = nullptr;
    PrField *currentMode = nullptr;
};

class DialogCalibAutoMeasMv : public DialogCalibAutoMeasSource {
    Q_OBJECT

public:
    explicit DialogCalibAutoMeasMv(FlukeHandler *handler);
};

class DialogCalibAutoMeasMa : public DialogCalibAutoMeasSource {
    Q_OBJECT

public:
    explicit DialogCalibAutoMeasMa(FlukeHandler *handler);
};

// Resistance stages: the number of reference resistors and their values.
class DialogCalibAutoMeasR : public DialogCalibAutoMeas {
    Q_OBJECT

public:
    explicit DialogCalibAutoMeasR(FlukeHandler *handler);
    void updateRows();

    PrField *countField() const { return count; }
    const QList<PrField *> &resistorFields() const { return resistors; }

private:
    PrField *count = nullptr;
    QList<PrField *> resistors;
};
