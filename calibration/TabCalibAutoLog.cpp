// The run log of the automatic calibration page saved as PDF, text or HTML.

#include "calibration/TabCalibAuto.h"

#include "framework/Configurator.h"
#include "framework/FileErrorText.h"
#include "framework/UserMessage.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBrowser>
#include <QTextDocument>

namespace {

// Writes all of data into a new file beside the old one, which it replaces only when whole.
bool writeWhole(const QString &fileName, const QByteArray &data, QString *error)
{
    // Unbuffered: a failed write tells the system's reason at once. A short write (the disk full) is
    // followed by one for the rest, whose failure carries the reason. The reason is taken at the step
    // that failed: commit() closes the file first, which forgets it.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        *error = FileErrorText::of(file);
        return false;
    }
    for (qint64 done = 0; done < data.size();) {
        const qint64 n = file.write(data.constData() + done, data.size() - done);
        if (n <= 0) {
            *error = FileErrorText::of(file);
            return false;
        }
        done += n;
    }
    if (file.commit())
        return true;
    *error = FileErrorText::of(file);
    return false;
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
    const QString chosen = dialog.selectedFiles().first();
    QString error;
    if (writeLog(chosen, &error))
        return true;
    UserMessage::show(tr("Ошибка сохранения файла!") +
                      QStringLiteral("\n%1: %2").arg(QDir::toNativeSeparators(logPath(chosen)), error));
    if (reasonShown)
        *reasonShown = true;
    return false;
}

QString TabCalibAuto::logPath(const QString &fileName)
{
    if (fileName.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive) ||
        fileName.endsWith(QLatin1String(".html"), Qt::CaseInsensitive) ||
        fileName.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return fileName;
    return fileName + QStringLiteral(".pdf");
}

bool TabCalibAuto::writeLog(const QString &fileName, QString *error) const
{
    QString reason;
    QString *why = error ? error : &reason;
    const QString path = logPath(fileName);
    if (path.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
        return writeWhole(path, log->toPlainText().toUtf8(), why);
    if (path.endsWith(QLatin1String(".html"), Qt::CaseInsensitive))
        return writeWhole(path, log->toHtml().toUtf8(), why);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *why = FileErrorText::of(file);
        return false;
    }
    {
        QPdfWriter writer(&file);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(72); // the printer resolution of a PDF printer
        QTextDocument document;
        document.setHtml(log->toHtml());
        const QRect page = writer.pageLayout().paintRectPixels(writer.resolution());
        document.setPageSize(QSizeF(page.width() + 1, page.height() + 1));
        document.print(&writer);
    }
    if (file.commit())
        return true;
    *why = FileErrorText::of(file);
    return false;
}
