#include "hart/engine/HartFrame.h"
#include "hart/engine/HartResponseParser.h"

// Kept apart from the frame code so that the frame functions link without the parser.
namespace NavuHart {

int checkHartAnswer(const QByteArray &answer, HartDeviceRecord *record, uint commandId, int longAddress)
{
    return checkHartAnswer(answer, record, commandId, longAddress, &parseHartResponse);
}

} // namespace NavuHart
