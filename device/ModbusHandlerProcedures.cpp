// The driver's calibration, verification, graduation and archive actions.

#include "device/DeviceNavu.h"
#include "device/ModbusHandler.h"
#include "framework/Configurator.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace {

// Offsets inside the calibration block (H336..434).
int calibrationOffset(int address)
{
    // Gives the index inside the block for a register address: 336 becomes 0 and 337 becomes 1.
    return address - 336;
}

} // namespace

// Cuts a name reported by the calibrator down to its last path component and returns that part
// unchanged or not at all. An empty result means the name is refused; actArchiveSteps() then skips
// the file and counts the download as failed.
QString ModbusHandler::safeArchiveFileName(const QString &name)
{
    // Whichever separator comes last decides: "a/b\c.dat" is cut to "c.dat". With no separator
    // both searches give -1, so the cut starts at 0 and the whole name stays.
    const int cut = qMax(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    const QString n = name.mid(cut + 1);
    if (n.isEmpty())
        return QString();
    static const QString forbidden = QStringLiteral("<>:\"|?*");
    bool onlyDots = true;
    for (const QChar c : n) {
        if (c.unicode() < 32 || c.unicode() == 127 || forbidden.contains(c))
            return QString();
        if (c != QLatin1Char('.'))
            onlyDots = false;
    }
    // "." and ".." lead out of the folder; trailing dots and blanks are dropped
    // by Windows, which would make another name of it.
    if (onlyDots || n.endsWith(QLatin1Char('.')) || n.endsWith(QLatin1Char(' ')))
        return QString();
    static const QRegularExpression reserved(QStringLiteral("^(CON|PRN|AUX|NUL|COM[0-9]|LPT[0-9])$"),
                                             QRegularExpression::CaseInsensitiveOption);
    // Windows reserves these device names whatever extension follows, so only the part before the
    // first dot is compared: "con.txt" gives "con" and is refused, while "console.txt" passes.
    const QString base = n.section(QLatin1Char('.'), 0, 0).trimmed();
    if (reserved.match(base).hasMatch())
        return QString();
    return n;
}

// The hook, when set, takes precedence over the configurator, even if it returns nothing. A path
// that is not empty ends with a slash, so a file name can be appended to it directly.
QString ModbusHandler::downloadFolderPath() const
{
    const Hooks h = currentHooks();
    QString folder;
    if (h.downloadFolder)
        folder = h.downloadFolder();
    else if (Configurator *c = Configurator::instance())
        folder = c->downloadFolder();
    // An empty folder has to stay empty: a slash added to it would name the root of the file
    // system, and actArchiveSteps() could no longer tell that no folder is set.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// Runs one action of a chain. Every path calls either then(), naming the action that follows, or
// idle(), which ends the chain; mark() notes a failure but does not leave the case by itself. The
// blocks are references to the device's own images, so what one action reads or changes is there
// for the next.
void ModbusHandler::runProcedureAction(int action)
{
    DeviceNavu *d = m_device;
    RegisterBlock &calibration = d->blockCalibration;
    RegisterBlock &control = d->blockCalibrationControl;
    RegisterBlock &coefficients = d->blockCoefficients;
    switch (action) {
    // Calibration of the calibrator.
    case actStartCalibration:
        if (!openSession()) {
            idle();
            return;
        }
        // A command that was not taken is marked, but the chain still goes on to read the
        // calibration.
        if (!sendCommand(4, 1500))
            mark();
        msleep(100);
        then(actCalibrationRead);
        return;
    case actCalibrationRead:
        readRegistersGroup(&calibration);
        readRegistersGroup(&coefficients);
        then(actReadStatus);
        return;
    case actCalibrationWrite:
        writeRegisters(&calibration);
        writeRegisters(&coefficients);
        msleep(1500);
        then(actCalibrationRead);
        return;
    case actCalibrationWriteSelect: {
        const QList<RegisterRange> ranges = d->takePendingWrites();
        // Ranges go out in order, and the first one refused or not written ends the loop; those
        // already sent stay written. In a block of 99 registers, offset 97 with count 2 ends at 99
        // and passes, while offset 98 with count 2 would end at 100 and is refused.
        for (const RegisterRange &r : ranges) {
            // A range outside its block is refused rather than widened to the block's end.
            if (!r.block || r.count <= 0 || r.offset() < 0 || r.offset() + r.count > r.block->count()) {
                mark();
                break;
            }
            if (!writeRegisters(r.block, r.offset(), r.count))
                break;
            msleep(100);
        }
        msleep(1500);
        // Reached after a break as well, so the action is reported finished and the block is read
        // again even when a range did not go out.
        actionDone(actCalibrationWriteSelect);
        then(actCalibrationRead);
        return;
    }
    case actCalibrationThermoWrite: {
        const int k = d->temperaturePointIndex();
        // Each temperature point takes 12 registers from 492 on, of which the write covers the
        // start: point 2 begins at 516 and ends at 520. A negative index, or an end beyond the
        // block, is marked and nothing is written.
        const int from = 492 + 12 * k;
        if (k < 0 || from + 4 > coefficients.start() + coefficients.count())
            mark();
        else
            writeRegisterRange(&coefficients, from, from + 4);
        msleep(600);
        actionDone(actCalibrationThermoWrite);
        then(actCalibrationRead);
        return;
    }
    case actCalibrationSave:
    case actCalibrationLoad:
        // Save and load differ only in this register of the control block: 0 saves, 1 loads.
        control.setData(0, action == actCalibrationSave ? 0 : 1);
        if (!writeRegisters(&control))
            mark();
        msleep(2000);
        if (!waitReady(10000))
            mark();
        then(actCalibrationRead);
        return;
    case actCalibrationSetMode:
        writeRegisters(&calibration, calibrationOffset(336), 1);
        msleep(500);
        writeRegisters(&calibration, calibrationOffset(337), 1);
        msleep(500);
        actionDone(actCalibrationSetMode);
        then(actCalibrationRead);
        return;
    case actCalibrationHandleButton:
        // The control block goes out as it stands, so its value has to be set before this action
        // is requested. Save and load use the same block and overwrite its first register.
        if (!writeRegisters(&control))
            mark();
        msleep(2000);
        if (!waitReady(180000))
            mark();
        then(actCalibrationRead);
        return;
    case actCalibrationHandleButtonTemperature:
        if (!writeRegisters(&control))
            mark();
        if (!writeRegisters(&coefficients))
            mark();
        msleep(2000);
        if (!waitReady(60000))
            mark();
        then(actCalibrationRead);
        return;
    case actWriteEmulValue:
        writeRegisterRange(&calibration, 422, 426);
        writeRegisterRange(&calibration, 358, 362);
        msleep(1500);
        then(actCalibrationRead);
        return;
    case actWriteEmulCode:
        writeRegisterRange(&calibration, 338, 340);
        msleep(1500);
        then(actCalibrationRead);
        return;
    case actWriteEmulCodeOffset:
        writeRegisterRange(&calibration, 340, 342);
        msleep(1500);
        then(actCalibrationRead);
        return;

    // Verification.
    case actVerificationStart:
        beginProgress(125);
        if (!openSession()) {
            idle();
            return;
        }
        // Modes 4 to 7 have to be left before command 10 can start the verification.
        if (modeIn({4, 5, 6, 7}))
            leaveMode();
        if (!sendCommand(10, 1500))
            mark();
        resumeCounterReports();
        msleep(100);
        // Allows one corrective write for this verification; actVerificationRead sends it only
        // while the flag is false.
        m_verificationCorrected.store(false);
        then(actVerificationRead);
        return;
    case actVerificationRead: {
        if (!readRegistersGroup(&d->blockVerification))
            mark();
        executeAction(actEmulReadSettings);
        waitAction(actEmulReadSettings, 1500, nullptr);
        const Hooks h = currentHooks();
        const bool corrected = h.verificationReadRegisters ? h.verificationReadRegisters() : false;
        then(actReadStatus);
        // The flag is raised before the write because a successful write leads back to this read.
        // Without it, a hook that reports a correction on each pass would keep the two actions
        // calling each other without end. On the second pass the rebuild hook runs instead.
        if (corrected && !m_verificationCorrected.load()) {
            m_verificationCorrected.store(true);
            executeAction(actVerificationWrite);
            waitAction(actVerificationWrite, 1500, nullptr);
        } else if (h.verificationRebuild) {
            h.verificationRebuild();
        }
        return;
    }
    case actVerificationWrite: {
        beginProgress(250);
        const Hooks h = currentHooks();
        // The first write not taken ends the action: no value, read or command after it.
        noteUnwritten(-1, 0);
        // Without the page's values the image holds the calibrator's own setup: written and read
        // back, it would stand for the user's and drop the edit.
        if (h.verificationWriteRegisters && !h.verificationWriteRegisters()) {
            // Nothing went out: no register is named as not taken.
            mark();
            idle();
            return;
        }
        if (!writeRegisters(&d->blockVerification)) {
            // Replaces the -1 and 0 set at the start, which stand for no register, with the range
            // that was not taken.
            noteUnwritten(d->blockVerification.start(), d->blockVerification.count());
            mark();
            idle();
            return;
        }
        m_verificationWriting.store(true);
        executeAction(actEmulWriteSettings);
        // Tested right after the write, so that the settings are read back only when all of them
        // went out.
        const bool written = !writeStopped();
        if (written)
            executeAction(actEmulReadSettings);
        // Lowered before the result is tested, so that the early return below cannot leave it
        // raised.
        m_verificationWriting.store(false);
        if (!written) {
            idle();
            return;
        }
        // Applied, out of the mode, into verification: none after a command not confirmed.
        if (!sendCommands({11, 3, 10})) {
            idle();
            return;
        }
        then(actVerificationRead);
        return;
    }

    // Graduation of 1-Wire sensors. A failed step anywhere ends the chain.
    case actGraduationStart: {
        // Errors counted before this action must not end the chain, so failures are judged against
        // the count taken here. That also covers errors raised inside the nested actions.
        const int errorMark = errorCount();
        beginProgress(150);
        executeAction(actMeasureStart);
        if (lastResult() != resultOk || failedSince(errorMark)) {
            idle();
            return;
        }
        executeAction(actMeasureReadSettings);
        waitAction(actMeasureReadSettings, 1500, nullptr);
        if (lastResult() != resultOk || failedSince(errorMark)) {
            idle();
            return;
        }
        then(actGraduationWrite);
        return;
    }
    case actGraduationRead:
        executeAction(actMeasureReadSettings);
        then(actReadStatus);
        return;
    case actGraduationWrite: {
        const int errorMark = errorCount();
        beginProgress(80);
        const Hooks h = currentHooks();
        // Taken before the hook runs, so that a change the hook makes to the settings does not
        // alter the test below.
        const int configMode = m_settings.mainConfigMode;
        if (h.configureGraduation)
            h.configureGraduation();
        noteUnwritten(-1, 0);
        // In a mode other than 1 the first channel register goes out alone and is applied with
        // command 11 before the full settings follow. In mode 1 both steps are skipped.
        if (configMode != 1) {
            if (!writeRegisters(&d->blockChannelSettings, 0, 1)) {
                noteUnwritten(d->blockChannelSettings.start(), 1);
                mark();
                idle();
                return;
            }
            sendCommand(11, 1500);
        }
        // The outcome of command 11 above is judged here, together with errors raised since the
        // action began.
        if (lastResult() != resultOk || failedSince(errorMark)) {
            idle();
            return;
        }
        executeAction(actMeasureWriteSettings);
        if (writeStopped()) {
            idle();
            return;
        }
        waitAction(actMeasureWriteSettings, 1500, nullptr);
        sendCommand(11, 1500);
        if (lastResult() != resultOk || failedSince(errorMark))
            idle();
        else
            then(actGraduationRead);
        return;
    }

    case actDownloadArchive:
        actArchiveSteps();
        return;
    default:
        idle();
        return;
    }
}

// Copies the calibrator's archive files into the download folder and hands
// them to the archive worker. A file whose size, name or data cannot be taken
// completely is removed again, so that only whole files are imported.
void ModbusHandler::actArchiveSteps()
{
    DeviceNavu *d = m_device;
    if (!openSession()) {
        idle();
        return;
    }
    bool failed = false;
    d->blockCommand.setData(0, 12);
    if (!writeRegisters(&d->blockCommand) || !waitReady(5000)) {
        mark();
        failed = true;
    }
    const Hooks h = currentHooks();
    const QString folder = downloadFolderPath();
    int completed = 0;
    bool prepared = false;
    // The loop runs once. It lets a failed preparation break out and still reach the closing
    // command and the hooks below; a break inside the inner loop leaves only that loop.
    do {
        if (failed)
            break;
        // An empty folder is refused before the hook is asked. Without a hook, mkpath creates
        // missing parents too and also succeeds when the folder exists.
        prepared = !folder.isEmpty() &&
                   (h.prepareDownloadFolder ? h.prepareDownloadFolder() : QDir().mkpath(folder));
        if (!prepared) {
            mark();
            failed = true;
            break;
        }
        if (!readRegistersGroup(&d->blockArchiveCount)) {
            mark();
            failed = true;
            break;
        }
        emit signalLockProgress(1);
        // With a count of 0 the loop is skipped, so nothing is divided by it; the download then
        // counts as successful and the import hook is still called.
        const qint64 count = d->blockArchiveCount.dataInt(0);
        for (qint64 f = 0; f < count; ++f) {
            // Selects the file that the size, name and data reads below refer to, so it has to be
            // written first.
            d->blockArchiveIndex.setDataInt(0, qint32(f));
            if (!writeRegisters(&d->blockArchiveIndex)) {
                mark();
                failed = true;
                break;
            }
            d->blockArchiveSize.clear();
            d->blockArchiveName.clear();
            const bool sizeRead = readRegistersGroup(&d->blockArchiveSize);
            if (!sizeRead)
                mark();
            const bool nameRead = readRegistersGroup(&d->blockArchiveName);
            if (!nameRead)
                mark();
            // Stays below 100 until the end: with 4 files, the first shows 1 and the last 3 * 99 /
            // 4 + 1 = 75.
            emit signalLockProgress(int(f * 99 / count + 1));
            if (!sizeRead || !nameRead) {
                failed = true;
                continue;
            }
            const qint64 size = d->blockArchiveSize.dataInt(0);
            const QString name = safeArchiveFileName(d->blockArchiveName.dataString(0, 20));
            if (name.isEmpty() || size < 0) {
                mark();
                failed = true;
                continue;
            }
            QFile file(folder + name);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                mark();
                failed = true;
                // A file that cannot be created ends the whole list, whereas a refused name or a
                // failed read skips just that file.
                break;
            }
            bool whole = true;
            // Data comes in pieces of 125 bytes: a file of 300 is read at offsets 0, 125 and 250,
            // and the last piece is cut to 50. A size of 0 skips the loop and leaves an empty file
            // that counts as whole.
            for (qint64 offset = 0; offset < size; offset += 125) {
                d->blockArchiveOffset.setDataInt(0, qint32(offset));
                if (!writeRegisters(&d->blockArchiveOffset) || !readRegistersGroup(&d->blockArchiveData)) {
                    mark();
                    whole = false;
                    break;
                }
                // Adds the part of the current file to the files done: with 4 files, the second
                // one half read gives 1 + (100 + 50) * 99 / 400 = 38. The size cannot be 0 here,
                // as the loop would not run.
                emit signalLockProgress(int(1 + (100 * f + 100 * offset / size) * 99 / (100 * count)));
                const QByteArray bytes = d->blockArchiveData.toBytes(2 * d->blockArchiveData.count())
                                             .left(int(qMin<qint64>(125, size - offset)));
                if (file.write(bytes) != bytes.size()) {
                    mark();
                    whole = false;
                    break;
                }
            }
            // QFile buffers what is written, so a full disk may show only at this point; close()
            // returns no result to test.
            if (!file.flush())
                whole = false;
            file.close();
            if (!whole || file.error() != QFileDevice::NoError) {
                file.remove();
                failed = true;
                continue;
            }
            ++completed;
        }
    } while (false);
    // Sent on every path once the session is open, after failures too.
    const bool closed = sendCommand(2, 1500);
    // Whole files are imported even when a later one failed; the action still
    // reports the failure. A session the calibrator did not close imports nothing.
    bool imported = true;
    if (closed && prepared && (!failed || completed > 0)) {
        // A missing import hook counts as a failed import and is marked.
        imported = h.importDownloaded && h.importDownloaded();
        if (!imported)
            mark();
    }
    // Called whenever the folder was prepared, even if no file was taken. It gets true only when
    // the session closed, no file failed and the import succeeded.
    if (prepared && h.finishDownload)
        h.finishDownload(closed && !failed && imported);
    idle();
}
