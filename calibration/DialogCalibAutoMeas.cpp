/*
 * Builds the setup dialogs as a two-column grid of captions and editors bound directly to the
 * controller's parameters. A subclass constructor adds its rows in display order, closes the grid
 * with finishRows, connects the editors and calls its updateRows once for the initial view.
 * Afterwards an edit of a deciding row runs updateRows again, which reads the parameters and shows
 * or hides the dependent rows. The rows list, shared by all of this, pairs each editor with its
 * caption.
 */
#include "calibration/DialogCalibAutoMeas.h"

#include "app/MainWindow.h"
#include "calibration/FlukeHandler.h"
#include "framework/EditField.h"
#include "framework/GlobalTexts.h"
#include "framework/PrField.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>

namespace {

// Takes a pointer to member so that one helper serves any text; the fallback covers both a missing
// GlobalTexts and an empty entry.
QString globalText(QString GlobalTexts::*member, const QString &fallback)
{
    GlobalTexts *t = GlobalTexts::instance();
    return t && !(t->*member).isEmpty() ? t->*member : fallback;
}

} // namespace

DialogCalibAutoMeas::DialogCalibAutoMeas(FlukeHandler *handler) : QDialog(nullptr), flukeHandler(handler)
{
    if (MainWindow *w = MainWindow::instance())
        setWindowTitle(w->windowTitle());
    m_grid = new QGridLayout(this);
}

// The size of the list before the append is the grid row, so list order and grid order stay the
// same.
PrField *DialogCalibAutoMeas::addRow(HParameter *p, bool editorMinimum)
{
    const int row = rows.size();
    auto *field = new PrField(p, this, 2);
    auto *label = new QLabel(p->name() + QLatin1Char(':'), this);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    if (editorMinimum)
        field->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    m_grid->addWidget(label, row, 0);
    m_grid->addWidget(field, row, 1);
    rows.append(qMakePair(field, label));
    return field;
}

// Call it once, after the last addRow: the buttons take grid row rows.size(), the very row a later
// addRow would use.
void DialogCalibAutoMeas::finishRows()
{
    const int row = rows.size();
    auto *buttons = new QWidget(this);
    auto *box = new QHBoxLayout(buttons);
    box->setContentsMargins(0, 0, 0, 0);
    auto *select = new QPushButton(globalText(&GlobalTexts::strSelect, QStringLiteral("Выбрать")), buttons);
    auto *cancel = new QPushButton(globalText(&GlobalTexts::strCancel, QStringLiteral("Отмена")), buttons);
    connect(select, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    box->addWidget(select);
    box->addWidget(cancel);
    box->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_grid->addWidget(buttons, row, 0, 1, 2);
    m_grid->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Expanding), row + 1, 0, 1, 2);
}

void DialogCalibAutoMeas::setRowVisible(PrField *field, bool visible)
{
    for (const auto &row : qAsConst(rows)) {
        if (row.first == field) {
            row.first->setVisible(visible);
            row.second->setVisible(visible);
            return;
        }
    }
}

bool DialogCalibAutoMeas::isRowVisible(PrField *field) const
{
    // isHidden rather than isVisible: a child of a dialog not yet shown is not visible, though its
    // row is switched on.
    return field && !field->isHidden();
}

QLabel *DialogCalibAutoMeas::rowLabel(PrField *field) const
{
    for (const auto &row : rows)
        if (row.first == field)
            return row.second;
    return nullptr;
}

PrField *DialogCalibAutoMeas::fieldOf(const HParameter *p) const
{
    for (const auto &row : rows)
        if (row.first->editor() && row.first->editor()->parameter() == p)
            return row.first;
    return nullptr;
}

DialogCalibAutoMeasSource::DialogCalibAutoMeasSource(FlukeHandler *handler, bool current)
    : DialogCalibAutoMeas(handler)
{
    FlukeHandler *h = flukeHandler;
    if (current)
        referenceResistor = addRow(h->prFlukeCurrentReffR, false);
    sourceMode = addRow(h->prMeasUEmulMode, false);
    comparatorPort = addRow(h->prDeviceMk70Port, false);
    connection = addRow(h->prDeviceNavu7700Mode, false);
    address = addRow(h->prDeviceNavu7700TcpIp, false);
    port = addRow(h->prDeviceNavu7700Port, false);
    if (current)
        currentMode = addRow(h->prDeviceNavu7700EmulIMode, false);
    finishRows();
    for (const auto &row : qAsConst(rows)) {
        PrField *f = row.first;
        // Only these two settings decide which other rows apply; an edit of any row still marks
        // the settings as changed.
        if (f == sourceMode || f == connection)
            connect(f, &PrField::changed, this, &DialogCalibAutoMeasSource::updateRows);
        connect(f, &PrField::changed, h, &FlukeHandler::onParameterChange);
    }
    updateRows();
}

void DialogCalibAutoMeasSource::updateRows()
{
    // With m = 1 and c = 1 the comparator port shows and the connection rows hide. With m = 2 and
    // c = 0 the connection and address show, and the serial port stays hidden; c = 1 swaps address
    // and port.
    const int m = flukeHandler->prMeasUEmulMode->value();
    const int c = flukeHandler->prDeviceNavu7700Mode->value();
    setRowVisible(comparatorPort, m == 1);
    setRowVisible(connection, m == 2);
    setRowVisible(address, m == 2 && c == 0);
    setRowVisible(port, m == 2 && c == 1);
    // Null in the voltage dialog, which adds no such row.
    if (currentMode)
        setRowVisible(currentMode, m == 2);
}

DialogCalibAutoMeasMv::DialogCalibAutoMeasMv(FlukeHandler *handler)
    : DialogCalibAutoMeasSource(handler, false)
{
}

DialogCalibAutoMeasMa::DialogCalibAutoMeasMa(FlukeHandler *handler) : DialogCalibAutoMeasSource(handler, true)
{
}

DialogCalibAutoMeasR::DialogCalibAutoMeasR(FlukeHandler *handler) : DialogCalibAutoMeas(handler)
{
    // Wide enough for a value with ten decimals, plus 50 pixels for the rest of the editor.
    const int width = QFontMetrics(font()).horizontalAdvance(QStringLiteral("0000.0000000000")) + 50;
    count = addRow(flukeHandler->prResPointCount, true);
    const QString ohm = globalText(&GlobalTexts::unitOhm, QStringLiteral("Ом"));
    for (ParameterDouble *p : qAsConst(flukeHandler->resPoints)) {
        PrField *f = addRow(p, true);
        f->setLabelSuffix(ohm);
        f->setMinimumWidth(width);
        connect(f, &PrField::changed, flukeHandler, &FlukeHandler::onParameterChange);
        resistors.append(f);
    }
    finishRows();
    connect(count, &PrField::changed, this, &DialogCalibAutoMeasR::updateRows);
    updateRows();
}

void DialogCalibAutoMeasR::updateRows()
{
    // A count of 6 shows resistors 0 to 5 and hides the others, whose values stay in the settings.
    const int n = flukeHandler->prResPointCount->value();
    for (int i = 0; i < resistors.size(); ++i)
        setRowVisible(resistors.at(i), i < n);
    // The count editor is connected to this method alone, so its change is reported to the
    // controller here.
    flukeHandler->onParameterChange();
}
