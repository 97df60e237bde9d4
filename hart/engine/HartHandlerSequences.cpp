#include "hart/engine/HartHandler.h"

// The dispatcher and the sequences the worker runs for raised requests. A request
// whose sequence is not written here yet is served as a no-op and cleared.
namespace NavuHart {

int HartHandler::runAction(int type)
{
    switch (type) {
    case 0:
        searchStep(); // emits its own closing signal
        return 0;
    case 1:
        readAll();
        break;
    case 2:
        writeParameters();
        break;
    case 4:
        writePollingAddress();
        break;
    case 10:
        writeInformation();
        break;
    case 8:
        if (!twoPointTrim())
            return 0;
        break;
    case 9:
        resetTrim();
        break;
    case 11:
        setZero();
        break;
    case 12:
        sendAnyCommand();
        break;
    default:
        break;
    }
    emit hartActionHandled(type, false);
    return 0;
}

void HartHandler::serveReadSV() {}
void HartHandler::serveSetSPLimit(int) {}
void HartHandler::serveSetSPTrim(int) {}
void HartHandler::serveSPTrimClear() {}
void HartHandler::servePositZero() {}
void HartHandler::serveClearTrimCurent() {}
void HartHandler::serveReadPVAndExit() {}
void HartHandler::serveWriteOneParam() {}
void HartHandler::serveMeasuredValueUpdate() {}
void HartHandler::serveArmedReading() {}
void HartHandler::serveAdjustZero() {}
void HartHandler::serveAdjustdiap() {}
void HartHandler::serveWriteCurent() {}
void HartHandler::serveWriteSensor() {}
void HartHandler::serveFix4ma() {}
void HartHandler::serveTrim4ma() {}
void HartHandler::serveFix20ma() {}
void HartHandler::serveTrim20ma() {}
void HartHandler::serveBreakCurrent() {}
void HartHandler::serveFixCurrent() {}
void HartHandler::serveValuesAndStatuses() {}
void HartHandler::serveOutCurrentView() {}
void HartHandler::serveSetProtect() {}
void HartHandler::serveSetPassword() {}
void HartHandler::serveTestInd() {}
void HartHandler::serveActtoInput() {}
void HartHandler::serveSbrosDevice() {}
void HartHandler::serveRecovery() {}
void HartHandler::serveSimulPV() {}
void HartHandler::serveCalibrLine()
{
    flag_CalibrLine = 0;
}
void HartHandler::serveSimulStatus() {}
void HartHandler::serveSbrosConfigCount() {}
void HartHandler::serveSetServPsw() {}
void HartHandler::serveSetServBlock() {}
void HartHandler::serveTestRelay() {}
void HartHandler::serveSbrosPik() {}
void HartHandler::serveSetNamur() {}
void HartHandler::serveRestoreCalibr() {}

} // namespace NavuHart
