// The run log of the automatic calibration page saved as PDF, text or HTML.

#include "calibration/TabCalibAuto.h"

#include "framework/Configurator.h"
#include "framework/UserMessage.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrinter>
#include <QTextBrowser>
#include <QTextDocument>

namespace {

// Writes all of data; false when the file did not open or took less.
bool writeWhole(const QString &fileName, const QByteArray &data)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    const bool written = file.write(data) == data.size();
    file.close();
    return written && file.error() == QFileDevice::NoError;
}

} // namespace

bool TabCalibAuto::saveLog(bool *reasonShown)
{
    if (reasonShown)
        *reasonShown = false;
    if (log->document()->blockCount() < 2) {
        UserMessage::show(tr("Список результатов пуст!"));
        return true;
    }
    Configurator *conf = Configurator::instance();
    const QString folder = conf ? conf->calibrationFolder() : QString();
    if (folder.isEmpty()) {
        if (reasonShown)
            *reasonShown = conf != nullptr; // the store has said why
        return false;
    }
    QDir dir(folder);
    if (!dir.exists())
        dir.mkpath(QStringLiteral("."));
    const QString name = folder + QDate::currentDate().toString(QStringLiteral("yyyy.MM.dd")) +
                         QLatin1Char(' ') + runCaption + QStringLiteral(".pdf");
    QFileDialog dialog(this, tr("Сохранение файла..."), name,
                       tr("Файл PDF (*.pdf);;Текстовый файл (*.txt);;HTML документ (*.html)"));
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return true;
    return writeLog(dialog.selectedFiles().first());
}

bool TabCalibAuto::writeLog(const QString &fileName) const
{
    if (fileName.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
        return writeWhole(fileName, log->toPlainText().toUtf8());
    if (fileName.endsWith(QLatin1String(".html"), Qt::CaseInsensitive))
        return writeWhole(fileName, log->toHtml().toUtf8());
    QString pdf = fileName;
    if (!pdf.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        pdf += QStringLiteral(".pdf");
    // The printer reports no failure of its own: the file is tried first.
    {
        QFile probe(pdf);
        if (!probe.open(QIODevice::WriteOnly | QIODevice::Text))
            return false;
    }
    QPrinter printer(QPrinter::PrinterResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setOutputFileName(pdf);
    QTextDocument document;
    document.setHtml(log->toHtml());
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    document.setPageSize(QSizeF(page.width() + 1, page.height() + 1));
    document.print(&printer);
    return QFileInfo(pdf).size() > 0;
}
